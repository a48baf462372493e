#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>

// On-disk headers: little-endian fields at any alignment, read from the bytes a file gave.
namespace formats {

// A 16-bit little-endian field of an on-disk header (alignment 1, so odd positions are fine).
struct Le16 {
  uint8_t lo = 0, hi = 0;
  constexpr uint16_t get() const { return static_cast<uint16_t>(lo | (hi << 8)); }
  constexpr void set(uint16_t v) {
    lo = static_cast<uint8_t>(v);
    hi = static_cast<uint8_t>(v >> 8);
  }
};
static_assert(sizeof(Le16) == 2 && alignof(Le16) == 1);

// An on-disk header from its bytes; bytes the span lacks keep the values Header{} gives them.
template <class Header>
Header header_from(std::span<const uint8_t> bytes) {
  Header h;
  std::memcpy(&h, bytes.data(), std::min(bytes.size(), sizeof h));
  return h;
}

}  // namespace formats
