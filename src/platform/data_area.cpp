/*
 * Moves one top mark through the segment, up in take and down in give_back, and copies text into
 * the blocks.
 */
#include "platform/data_area.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace platform {

FarPtr DataArea::take(size_t bytes) {
  // Sizes round up to 16: 0 takes 16 bytes and 17 takes 32.
  size_t rounded = (std::max<size_t>(bytes, 1) + 15) & ~size_t(15);
  if (rounded > kVariablesOffset - top_) throw std::length_error("program data segment full");
  FarPtr p{kSegment, static_cast<uint16_t>(top_)};
  top_ += uint32_t(rounded);
  return p;
}

void DataArea::give_back(FarPtr p) {
  if (p.seg == kSegment && p.off < top_) top_ = p.off;
}

FarPtr Scratch::put_string(std::string_view text) {
  std::span<uint8_t> b = bytes();
  if (b.empty()) return ptr_;
  size_t n = std::min(text.size(), b.size() - 1);
  std::memcpy(b.data(), text.data(), n);
  b[n] = 0;
  return ptr_;
}

}  // namespace platform
