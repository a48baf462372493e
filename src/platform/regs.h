#pragma once
#include <bit>
#include <cstdint>

namespace platform {

static_assert(std::endian::native == std::endian::little, "register halves assume a little-endian host");

// The 8086 register file as a service call sees it: AX with AL/AH halves and so on.
struct Regs {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
  union {
    uint16_t ax = 0;
    struct {
      uint8_t al, ah;
    };
  };
  union {
    uint16_t bx = 0;
    struct {
      uint8_t bl, bh;
    };
  };
  union {
    uint16_t cx = 0;
    struct {
      uint8_t cl, ch;
    };
  };
  union {
    uint16_t dx = 0;
    struct {
      uint8_t dl, dh;
    };
  };
#pragma GCC diagnostic pop
  uint16_t si = 0;
  uint16_t di = 0;
  uint16_t bp = 0;
  uint16_t ds = 0;
  uint16_t es = 0;
  bool carry = false;
  bool zero = false;
};

// A real-mode far pointer.
struct FarPtr {
  uint16_t seg = 0;
  uint16_t off = 0;
  bool is_null() const { return seg == 0 && off == 0; }
  FarPtr operator+(uint16_t n) const { return {seg, static_cast<uint16_t>(off + n)}; }
  bool operator==(const FarPtr&) const = default;
};

}  // namespace platform
