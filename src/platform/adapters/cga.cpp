/*
 * Models the CGA as a device on the memory bus and the port bus, and turns its state into a
 * picture on request. Port writes change the 6845 and two latches, memory writes change the 16 KB
 * array, and nothing is drawn until scanout decodes them all afresh. A mode is set from outside,
 * by cga_load_mode_registers sending table values through the same ports a program would use.
 */
#include "platform/adapters/cga.h"

#include <algorithm>
#include <cstring>

#include "platform/adapters/fonts/fonts.h"
#include "platform/adapters/text_render.h"
#include "platform/bios/mode_programming.h"

namespace platform {

namespace {

constexpr uint32_t kWindowFirst = 0xB8000, kWindowLast = 0xBFFFF;
using namespace cga_port;

// Colour select (0x3D9) bits.
constexpr uint8_t kColourMask = 0x0F, kIntensity = 0x10, kPaletteCyanMagenta = 0x20;

// A CGA-type monitor shows at most this much of a frame; registers beyond it are clipped.
constexpr int kMaxWidth = 640, kMaxLines = 262;

// Masking to 14 bits makes the two halves of the window one memory: 0xB8000 and 0xBC000 both give
// offset 0.
uint32_t vram_offset(uint32_t addr) { return addr & (Cga::kVramSize - 1); }

// The standard 6845 values of the BIOS parameter table, registers 0-15.
using CrtcTable = std::array<uint8_t, 16>;
// Register 1 is the columns, 6 the rows and 9 the lines of a row less one: 0x28 = 40 columns, and
// 0x19 = 25 rows of 8 lines make 200 lines.
constexpr CrtcTable kText40 = {0x38, 0x28, 0x2D, 0x0A, 0x1F, 0x06, 0x19, 0x1C, 0x02, 0x07, 0x06, 0x07, 0, 0, 0, 0};
constexpr CrtcTable kText80 = {0x71, 0x50, 0x5A, 0x0A, 0x1F, 0x06, 0x19, 0x1C, 0x02, 0x07, 0x06, 0x07, 0, 0, 0, 0};
// Graphics gets its 200 lines from 0x64 = 100 rows of 2 lines, so the line within the row can pick
// one of two memory banks.
constexpr CrtcTable kGraphicsTable = {0x38, 0x28, 0x2D, 0x0A, 0x7F, 0x06, 0x64, 0x70,
                                      0x02, 0x01, 0x06, 0x07, 0,    0,    0,    0};

struct ModeRegisters {
  const CrtcTable* crtc;
  uint8_t mode_control;
  uint8_t colour_select;
};

// Modes 0-6: CRT controller table, mode control and colour select as the BIOS loads them.
constexpr std::array<ModeRegisters, 7> kModeRegisters = {{
    {&kText40, 0x2C, 0x30},
    {&kText40, 0x28, 0x30},
    {&kText80, 0x2D, 0x30},
    {&kText80, 0x29, 0x30},
    {&kGraphicsTable, 0x2A, 0x30},
    {&kGraphicsTable, 0x2E, 0x30},
    {&kGraphicsTable, 0x1E, 0x3F},
}};

}  // namespace

void Cga::attach(Memory& memory, PortBus& ports) {
  memory.map(kWindowFirst, kWindowLast, this);
  ports.map(kCrtcFirst, kLightPenSet, this);
}

uint8_t Cga::in(uint16_t port) {
  if (port >= kCrtcFirst && port <= kCrtcLast) return crtc_.port_in(port);
  if (port == kStatus) {
    // Status reads are the beam's only clock, so a program's loop that waits for retrace ends
    // after enough polls. The beam moves before the bits are formed, and they describe its new
    // place.
    crtc_.advance_beam();
    uint8_t status = 0xF0;
    if (!crtc_.display_enabled()) status |= 0x01;  // memory may be touched without snow
    if (crtc_.light_pen()) status |= 0x02;
    status |= 0x04;  // light-pen switch open
    if (crtc_.in_vertical_sync()) status |= 0x08;
    return status;
  }
  return 0xFF;  // mode control and colour select are write-only
}

void Cga::out(uint16_t port, uint8_t value) {
  if (port >= kCrtcFirst && port <= kCrtcLast) {
    crtc_.port_out(port, value);
    return;
  }
  switch (port) {
    // Both latches keep six bits; the upper two are dropped.
    case kModeControl: mode_control_ = value & 0x3F; break;
    case kColourSelect: colour_select_ = value & 0x3F; break;
    case kLightPenClear: crtc_.clear_light_pen(); break;
    case kLightPenSet: crtc_.set_light_pen(); break;
    default: break;
  }
}

uint8_t Cga::read(uint32_t addr) { return vram_[vram_offset(addr)]; }
void Cga::write(uint32_t addr, uint8_t value) { vram_[vram_offset(addr)] = value; }

// Copies in runs that end where the memory does, then goes on at offset 0 as single reads would.
// 0x20 bytes from 0xBBFF0 are 0x10 from offset 0x3FF0 and 0x10 from offset 0.
void Cga::read_block(uint32_t addr, std::span<uint8_t> dst) {
  while (!dst.empty()) {
    const uint32_t off = vram_offset(addr);
    const size_t n = std::min<size_t>(dst.size(), kVramSize - off);
    std::memcpy(dst.data(), &vram_[off], n);
    dst = dst.subspan(n);
    addr += uint32_t(n);
  }
}

void Cga::write_block(uint32_t addr, std::span<const uint8_t> src) {
  while (!src.empty()) {
    const uint32_t off = vram_offset(addr);
    const size_t n = std::min<size_t>(src.size(), kVramSize - off);
    std::memcpy(&vram_[off], src.data(), n);
    src = src.subspan(n);
    addr += uint32_t(n);
  }
}

// With the video off the frame keeps its size and goes dark; 640 x 200 is used only when the
// registers give no width or no height.
Frame Cga::scanout() const {
  return monitor_frame((mode_control_ & kGraphics) ? graphics_frame() : text_frame(), mode_control_ & kVideoEnable, 640,
                       200);
}

// The three foreground colours are fixed sets, raised by 8 when the intensity bit is set. Mode 4
// loads 0x30, which gives background 0 with 11, 13 and 15; mode 5 has the burst bit set and gives
// 11, 12 and 15.
std::array<Rgb, 4> Cga::graphics_palette() const {
  const Rgb background = rgbi_colour(colour_select_ & kColourMask);
  const uint8_t intensity = (colour_select_ & kIntensity) ? 8 : 0;
  // Without colour burst the card's third palette shows on an RGB monitor: cyan, red, white.
  if (mode_control_ & kBurstOff)
    return {background, rgbi_colour(3 + intensity), rgbi_colour(4 + intensity), rgbi_colour(7 + intensity)};
  if (colour_select_ & kPaletteCyanMagenta)
    return {background, rgbi_colour(3 + intensity), rgbi_colour(5 + intensity), rgbi_colour(7 + intensity)};
  return {background, rgbi_colour(2 + intensity), rgbi_colour(4 + intensity), rgbi_colour(6 + intensity)};
}

Frame Cga::graphics_frame() const {
  // Each character clock fetches two bytes: 8 pixels of 2 bits, or 16 of 1 bit at 640 dots.
  const bool high_res = mode_control_ & kHighResGraphics;
  // The limit is 40 character clocks at either resolution, since both fetch 80 bytes a line: 640
  // pixels of 1 bit or 320 of 2 bits.
  const int columns = std::min(crtc_.displayed_columns(), kMaxWidth / 16);
  const int lines_per_row = crtc_.scan_lines_per_row();
  const int height = std::min(crtc_.displayed_rows() * lines_per_row, kMaxLines);
  Frame frame = Frame::blank(columns * (high_res ? 16 : 8), height);
  const std::array<Rgb, 4> palette =
      high_res ? std::array<Rgb, 4>{Rgb{}, rgbi_colour(colour_select_ & kColourMask)} : graphics_palette();
  uint8_t* p = frame.rgb.data();
  for (int y = 0; y < height; ++y) {
    // Scan line bit 0 picks the 8 KB bank; the counter gives the word within it.
    const uint32_t row_address = crtc_.row_address(y);
    // The remainder is taken before the & 1, so with 2 lines a row odd scan lines read from 0x2000
    // on.
    const uint32_t bank = uint32_t(y % lines_per_row & 1) << 13;
    for (int x = 0; x < columns * 2; ++x) {
      const uint8_t byte = vram_[bank | (((row_address * 2) + uint32_t(x)) & 0x1FFF)];
      const int pixels = high_res ? 8 : 4, bits = high_res ? 1 : 2;
      for (int i = 0; i < pixels; ++i, p += 3) {
        // Pixels come from the high bits first: at 2 bits, 0x1B gives colours 0, 1, 2, 3.
        const Rgb c = palette[(byte >> (8 - bits * (i + 1))) & (high_res ? 1 : 3)];
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
      }
    }
  }
  return frame;
}

Frame Cga::text_frame() const {
  const int columns = std::min(crtc_.displayed_columns(), kMaxWidth / 8);
  const int cell_height = crtc_.scan_lines_per_row();
  // Only whole rows are shown: with 8-line cells, 262 / 8 allows 32 rows, or 256 lines.
  const int rows = std::min(crtc_.displayed_rows(), std::max(1, kMaxLines / cell_height));
  Frame frame = Frame::blank(columns * 8, std::min(rows * cell_height, kMaxLines));
  const auto font = fonts::cp437_8x8();
  // The character ROM sees three row-address lines: taller cells repeat the 8 patterns.
  std::array<uint8_t, 32> glyph{};
  const bool blink = mode_control_ & kBlink;
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      // A cell is two bytes, the code and then its attribute, so the cell address is doubled. The
      // masked result is even and at most 0x3FFE, which keeps address + 1 inside the array.
      const uint32_t address = (crtc_.cell_address(row, column) * 2u) & (kVramSize - 1);
      const uint8_t code = vram_[address], attribute = vram_[address + 1];
      // A cell has at most 32 lines, the size of glyph, as the register holds five bits plus one.
      for (int r = 0; r < cell_height; ++r) glyph[size_t(r)] = font[size_t(code) * 8 + size_t(r & 7)];
      draw_text_cell(
          frame, column * 8, row * cell_height,
          {std::span(glyph).first(size_t(cell_height)), code, 8, false, -1, colour_attribute(attribute, blink)});
    }
  }
  return frame;
}

// Modes above 6 leave the card as it was. For the others the video bit stays off until the
// controller is loaded: mode 3 writes 0x21 first and its full 0x29 afterwards.
void cga_load_mode_registers(PortBus& ports, const BiosMode& mode) {
  if (mode.number >= kModeRegisters.size()) return;
  const ModeRegisters& m = kModeRegisters[mode.number];
  ports.out(kModeControl, uint8_t(m.mode_control & ~Cga::kVideoEnable));  // no snow while loading
  load_crtc(ports, kCrtcIndex, *m.crtc);
  ports.out(kModeControl, m.mode_control);
  ports.out(kColourSelect, m.colour_select);
}

}  // namespace platform
