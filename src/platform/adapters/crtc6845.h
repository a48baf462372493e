#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace platform {

// The 6845 CRT controller that the CGA, the monochrome adapter and the Hercules card share:
// its 18 registers, and a beam that the status port moves along (the model has no time of
// its own, so every status read advances the beam by half a scan line: the first half is the
// displayed part of the line, the second the horizontal retrace). The frame, the displayed
// area and the vertical sync follow from the registers, as on the real chip.
class Crtc6845 {
 public:
  static constexpr int kRegisters = 18;

  void select(uint8_t index) { index_ = index & 0x1F; }
  uint8_t selected() const { return index_; }
  void write(uint8_t value);  // to the selected register; the light-pen address is read-only
  uint8_t read() const;       // registers 14 to 17 read back, the others read 0

  uint8_t reg(int index) const { return index >= 0 && index < kRegisters ? regs_[std::size_t(index)] : 0; }

  // Geometry of the displayed area, as programmed.
  int displayed_columns() const { return regs_[1]; }
  int displayed_rows() const { return regs_[6] & 0x7F; }
  int scan_lines_per_row() const { return (regs_[9] & 0x1F) + 1; }
  uint16_t start_address() const { return uint16_t(((regs_[12] & 0x3F) << 8) | regs_[13]); }

  // One poll of the status port.
  void advance_beam();
  bool in_vertical_sync() const;
  bool in_horizontal_retrace() const { return beam_ & 1; }
  bool display_enabled() const;

  // The memory address counter where the beam is now.
  uint16_t address_counter() const;
  // The light-pen strobe: keeps the address counter in registers 16 and 17.
  void strobe_light_pen();

 private:
  int total_lines() const;
  int current_line() const { return int(beam_ >> 1); }

  std::array<uint8_t, kRegisters> regs_{};
  uint8_t index_ = 0;
  uint32_t beam_ = 0;  // half scan lines since the frame began
};

}  // namespace platform
