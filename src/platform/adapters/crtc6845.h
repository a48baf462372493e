#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/frame.h"
#include "platform/ports.h"

namespace platform {

// The 6845 CRT controller that the CGA, the monochrome adapter and the Hercules card share:
// its 18 registers, and a beam that the status port moves along (the model has no time of
// its own, so every status read advances the beam by half a scan line: the first half is the
// displayed part of the line, the second the horizontal retrace). The frame, the displayed
// area and the vertical sync follow from the registers, as on the real chip.
class Crtc6845 {
 public:
  static constexpr int kRegisters = 18;

  // The card's CRT controller ports: an even one selects a register, an odd one reaches it.
  uint8_t port_in(uint16_t port) const { return (port & 1) ? read() : 0xFF; }
  void port_out(uint16_t port, uint8_t value) {
    if (port & 1) write(value);
    else select(value);
  }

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
  // The address counter (one a character clock) at a text cell, and at the first cell of the
  // character row that holds scan line `line`.
  uint32_t cell_address(int row, int column) const {
    return uint32_t(start_address() + row * displayed_columns() + column);
  }
  uint32_t row_address(int line) const { return cell_address(line / scan_lines_per_row(), 0); }

  // One poll of the status port.
  void advance_beam();
  bool in_vertical_sync() const;
  bool in_horizontal_retrace() const { return beam_ & 1; }
  bool display_enabled() const;

  // The memory address counter where the beam is now.
  uint16_t address_counter() const;
  // The light-pen input, as the card's flip-flop holds it: the controller keeps the address
  // counter in registers 16 and 17 when it rises.
  void set_light_pen();
  void clear_light_pen() { light_pen_ = false; }
  bool light_pen() const { return light_pen_; }

 private:
  int total_lines() const;
  int current_line() const { return int(beam_ >> 1); }

  std::array<uint8_t, kRegisters> regs_{};
  uint8_t index_ = 0;
  uint32_t beam_ = 0;  // half scan lines since the frame began
  bool light_pen_ = false;
};

// Loads registers 0 onwards from values through the index port and the data port after it.
void load_crtc(PortBus& ports, uint16_t index_port, std::span<const uint8_t> values);

// What a 6845 card sends its monitor: the frame it decoded, dark with the video off, and a dark
// screen of the monitor's size where the registers give no picture.
Frame monitor_frame(Frame decoded, bool video_on, int monitor_width, int monitor_height);

}  // namespace platform
