#include "platform/adapters/crtc6845.h"

#include <algorithm>

namespace platform {

namespace {

// Bits each register holds; the others read as 0.
constexpr std::array<uint8_t, Crtc6845::kRegisters> kWidth = {0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x1F, 0x7F, 0x7F, 0x03,
                                                              0x1F, 0x7F, 0x1F, 0x3F, 0xFF, 0x3F, 0xFF, 0x3F, 0xFF};

// The 6845 holds vertical sync for 16 scan lines.
constexpr int kVerticalSyncLines = 16;

}  // namespace

void Crtc6845::write(uint8_t value) {
  if (index_ >= 16) return;  // 16 and 17 (light pen) are read-only; 18-31 do not exist
  regs_[index_] = value & kWidth[index_];
}

uint8_t Crtc6845::read() const {
  if (index_ < 14 || index_ >= kRegisters) return 0;
  return regs_[index_];
}

int Crtc6845::total_lines() const {
  const int rows = (regs_[4] & 0x7F) + 1;
  return rows * scan_lines_per_row() + (regs_[5] & 0x1F);
}

void Crtc6845::advance_beam() { beam_ = (beam_ + 1) % uint32_t(2 * total_lines()); }

bool Crtc6845::in_vertical_sync() const {
  const int start = (regs_[7] & 0x7F) * scan_lines_per_row();
  const int line = current_line();
  return start < total_lines() && line >= start && line < start + kVerticalSyncLines;
}

bool Crtc6845::display_enabled() const {
  return !in_horizontal_retrace() && current_line() < displayed_rows() * scan_lines_per_row();
}

uint16_t Crtc6845::address_counter() const {
  // The counter steps through a character row once per scan line and moves on by the displayed
  // columns at the end of each row; in the horizontal retrace it stands past the row's end.
  const int row = current_line() / scan_lines_per_row();
  const int column = in_horizontal_retrace() ? displayed_columns() : 0;
  return uint16_t(cell_address(row, column) & 0x3FFF);
}

void Crtc6845::set_light_pen() {
  if (light_pen_) return;
  light_pen_ = true;
  const uint16_t address = address_counter();
  regs_[16] = uint8_t(address >> 8);
  regs_[17] = uint8_t(address);
}

void load_crtc(PortBus& ports, uint16_t index_port, std::span<const uint8_t> values) {
  for (size_t r = 0; r < values.size(); ++r) {
    ports.out(index_port, uint8_t(r));
    ports.out(uint16_t(index_port + 1), values[r]);
  }
}

Frame monitor_frame(Frame decoded, bool video_on, int monitor_width, int monitor_height) {
  if (decoded.width == 0 || decoded.height == 0) return Frame::blank(monitor_width, monitor_height);
  if (!video_on) std::fill(decoded.rgb.begin(), decoded.rgb.end(), 0);
  return decoded;
}

}  // namespace platform
