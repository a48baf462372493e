#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/regs.h"
#include "platform/zeroed_bytes.h"

namespace platform {

// A device that decodes part of the address space (the video windows at A000, B000, B800).
// Addresses are physical (0..0xFFFFF). Block calls never cross the 32 KB page they start in.
class MemoryDevice {
 public:
  virtual ~MemoryDevice() = default;
  virtual uint8_t read(uint32_t addr) = 0;
  virtual void write(uint32_t addr, uint8_t value) = 0;
  virtual void read_block(uint32_t addr, std::span<uint8_t> dst) {
    for (size_t i = 0; i < dst.size(); ++i) dst[i] = read(addr + uint32_t(i));
  }
  virtual void write_block(uint32_t addr, std::span<const uint8_t> src) {
    for (size_t i = 0; i < src.size(); ++i) write(addr + uint32_t(i), src[i]);
  }
};

// Addresses no card decodes: reads find the bus floating high, writes vanish.
class OpenBus : public MemoryDevice {
 public:
  uint8_t read(uint32_t) override { return 0xFF; }
  void write(uint32_t, uint8_t) override {}
};

// The 1 MB real-mode address space. A segment:offset address keeps its offset inside the
// segment: a block that runs past offset 0xFFFF goes on at offset 0 of the same segment.
// Physical addresses wrap at 1 MB, as on an 8088. Nothing reads or writes outside the model.
class Memory {
 public:
  static constexpr uint32_t kSize = 0x100000;
  static constexpr uint32_t kPageBits = 15;  // 32 KB routing pages
  static constexpr uint32_t kPages = kSize >> kPageBits;

  Memory();

  static constexpr uint32_t physical(uint16_t seg, uint16_t off) { return ((uint32_t(seg) << 4) + off) & (kSize - 1); }

  uint8_t read8(uint16_t seg, uint16_t off);
  void write8(uint16_t seg, uint16_t off, uint8_t value);
  uint16_t read16(uint16_t seg, uint16_t off);
  void write16(uint16_t seg, uint16_t off, uint16_t value);
  FarPtr read_far(uint16_t seg, uint16_t off);  // offset word, then segment word
  void write_far(uint16_t seg, uint16_t off, FarPtr p);

  void read(uint16_t seg, uint16_t off, std::span<uint8_t> dst);
  void write(uint16_t seg, uint16_t off, std::span<const uint8_t> src);
  void fill(uint16_t seg, uint16_t off, uint8_t value, size_t count);
  void fill16(uint16_t seg, uint16_t off, uint16_t value, size_t words);

  uint8_t read_phys(uint32_t addr);
  void write_phys(uint32_t addr, uint8_t value);

  // Plain RAM that a caller may touch directly (a routine's own data area). Empty when the range
  // wraps its segment or is not plain RAM.
  std::span<uint8_t> ram(uint16_t seg, uint16_t off, size_t count);

  // Routes [first, last] (physical, 32 KB aligned) to a device; nullptr gives it back to RAM.
  void map(uint32_t first, uint32_t last, MemoryDevice* device);
  // Marks [first, last] as ROM: writes are dropped. load_rom fills it.
  void set_rom(uint32_t first, uint32_t last);
  void load_rom(uint32_t addr, std::span<const uint8_t> bytes);

  // Counts writes that reached a device: lets a display host notice screen changes cheaply.
  uint64_t device_write_count() const { return device_writes_; }

 private:
  void read_linear(uint32_t addr, std::span<uint8_t> dst);
  void write_linear(uint32_t addr, std::span<const uint8_t> src);

  ZeroedBytes bytes_;
  std::array<MemoryDevice*, kPages> devices_{};
  std::array<bool, kPages> rom_{};
  uint64_t device_writes_ = 0;
};

}  // namespace platform
