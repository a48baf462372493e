#pragma once
#include <array>
#include <cstdint>

#include "platform/frame.h"

namespace platform {

// The VGA's DAC: 256 colours of three 6-bit levels, reached through ports 0x3C6-0x3C9. A write
// or read index steps on after every third component (red, green, blue); setting either index
// starts a new colour. The pel mask selects the bits of a pixel value that reach the table.
class Dac {
 public:
  // Ports other than the DAC's read 0xFF and swallow writes.
  uint8_t in(uint16_t port);
  void out(uint16_t port, uint8_t value);

  Rgb colour(uint8_t index) const { return colours_[index]; }
  // The levels a pixel value shows, through the pel mask.
  Rgb shown(uint8_t pixel) const { return colours_[pixel & pel_mask_]; }

 private:
  uint8_t read_data();
  void write_data(uint8_t value);
  void select(bool reading, uint8_t index);

  std::array<Rgb, 256> colours_{};
  uint8_t pel_mask_ = 0xFF;
  uint8_t write_index_ = 0, read_index_ = 0;
  uint8_t component_ = 0;
  bool reading_ = false;
  std::array<uint8_t, 3> pending_{};
};

}  // namespace platform
