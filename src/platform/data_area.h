#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/memory.h"
#include "platform/regs.h"

namespace platform {

// The program's own data segment in conventional memory: the fixed working storage of the
// routines (file names, line buffers, palette blocks) that they hand to DOS and the BIOS by
// segment:offset. Blocks are taken and given back in LIFO order, one routine call at a time.
// The segment's last bytes hold the program's variables: what it keeps between routine calls,
// zero when it starts, as DOS loads an uninitialised data segment. No block reaches them.
class DataArea {
 public:
  static constexpr uint16_t kSegment = 0x0800;
  static constexpr uint32_t kSize = 0x10000;
  static constexpr uint16_t kVariablesSize = 16;
  static constexpr uint16_t kVariablesOffset = uint16_t(kSize - kVariablesSize);

  explicit DataArea(Memory& memory) : memory_(memory) {}

  // Throws std::length_error when the segment is full.
  FarPtr take(size_t bytes);
  // Gives back the block at p and every block taken after it.
  void give_back(FarPtr p);
  Memory& memory() { return memory_; }

 private:
  Memory& memory_;
  uint32_t top_ = 0;
};

// One block of the data area for the length of a scope.
class Scratch {
 public:
  Scratch(DataArea& area, size_t bytes) : area_(area), ptr_(area.take(bytes)), size_(bytes) {}
  ~Scratch() { area_.give_back(ptr_); }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  FarPtr ptr() const { return ptr_; }
  size_t size() const { return size_; }
  // The block as plain host bytes (the data area is always plain RAM).
  std::span<uint8_t> bytes() { return area_.memory().ram(ptr_.seg, ptr_.off, size_); }
  // Stores text zero-terminated, cut to the block; returns the block's address.
  FarPtr put_string(std::string_view text);

 private:
  DataArea& area_;
  FarPtr ptr_;
  size_t size_;
};

}  // namespace platform
