#pragma once
// The BIOS's view of a graphics screen: byte addresses of screen lines, reached through the
// segment of the mode or, in the VESA modes, through the 64 KB windows (A writes, B reads).
#include <cstdint>
#include <span>

#include "platform/bios/bios_modes.h"

namespace platform {
class Machine;
}

namespace platform::vbios {

class GraphicsScreen {
 public:
  GraphicsScreen(Machine& pc, const BiosMode& mode);
  ~GraphicsScreen();  // puts the windows back where the caller had them
  GraphicsScreen(const GraphicsScreen&) = delete;
  GraphicsScreen& operator=(const GraphicsScreen&) = delete;

  const BiosMode& mode() const { return mode_; }
  // Address of byte column x of line y: CGA banks, or y x bytes per line (per plane).
  uint32_t address(uint16_t y, uint32_t x) const;
  uint8_t read(uint32_t a);
  void write(uint32_t a, uint8_t v);
  // A run that stays inside one 64 KB window.
  void write_run(uint32_t a, std::span<const uint8_t> bytes);

  // Planar modes: write mode 2 (a colour into every plane under the bit mask), XOR or replace.
  void begin_planar_colour(bool xor_with_screen);
  void planar_colour(uint32_t a, uint8_t bit_mask, uint8_t colour);
  uint8_t planar_pixel(uint32_t a, uint8_t bit);
  // Planar modes: write mode 1 copies the four latched planes.
  void begin_planar_copy();
  void planar_copy(uint32_t from, uint32_t to);
  void end_planar();

 private:
  uint16_t offset_for(uint32_t a, uint8_t window);

  Machine& pc_;
  const BiosMode& mode_;
  bool banked_;
  uint16_t saved_[2] = {0, 0};
  uint16_t current_[2] = {0, 0};
};

}  // namespace platform::vbios
