/*
 * Models the Hercules card: a text screen like the monochrome adapter's, and bitmapped graphics in
 * two pages of video memory. Port writes set the 6845, the mode control and the configuration, and
 * the configuration decides whether the upper page answers on the bus. scanout reads the memory
 * array directly, decodes it as text or graphics from the current registers and passes the result
 * through monitor_frame.
 */
#include "platform/adapters/hercules.h"

#include <algorithm>
#include <cstring>

#include "platform/adapters/fonts/fonts.h"
#include "platform/adapters/text_render.h"
#include "platform/bios/mode_programming.h"

namespace platform {

using namespace hercules_port;

namespace {

constexpr uint32_t kWindowFirst = 0xB0000, kWindowLast = 0xBFFFF;

// What the monochrome monitor shows of a frame at most; registers beyond it are clipped.
constexpr int kMaxWidth = 720, kMaxLines = 350;

// In text the card addresses 4 KB, as the monochrome display adapter does.
constexpr uint32_t kTextMask = 0x0FFF;
// The character box is 9 x 14; the underline lies on its 13th line.
constexpr int kUnderlineRow = 12;

// 0x50 = 80 columns of 9 dots make 720, and 0x19 = 25 rows of 0x0D + 1 = 14 lines make 350.
constexpr std::array<uint8_t, 16> kTextCrtc = {0x61, 0x50, 0x52, 0x0F, 0x19, 0x06, 0x19, 0x19,
                                               0x02, 0x0D, 0x0B, 0x0C, 0x00, 0x00, 0x00, 0x00};

uint32_t vram_offset(uint32_t addr) { return (addr - kWindowFirst) & (Hercules::kVramSize - 1); }

}  // namespace

void Hercules::attach(Memory& memory, PortBus& ports) {
  // The whole window is mapped once, even while the upper page is off; each access asks decodes,
  // so changing the configuration needs no new mapping.
  memory.map(kWindowFirst, kWindowLast, this);
  ports.map(kCrtcFirst, kLightPenClear, this);
  ports.map(kConfiguration, kConfiguration, this);  // 3BC-3BE belong to the printer port
}

// The first page always answers, the second only while kMapPage1 is set. Clearing the bit hides
// the second page's bytes without changing them.
bool Hercules::decodes(uint32_t addr) const { return vram_offset(addr) < kPageSize || (configuration_ & kMapPage1); }

uint8_t Hercules::in(uint16_t port) {
  if (port >= kCrtcFirst && port <= kCrtcLast) return crtc_.port_in(port);
  if (port == kStatus) {
    // As on the CGA, each status read moves the beam, so polling loops see the retrace come and
    // go.
    crtc_.advance_beam();
    uint8_t status = 0;
    if (crtc_.in_horizontal_retrace()) status |= kHorizontalRetrace;
    if (crtc_.light_pen()) status |= kLightPenLatched;
    // This bit works the other way round from the CGA's: it is set outside vertical sync and clear
    // during it.
    if (!crtc_.in_vertical_sync()) status |= kNoVerticalSync;
    return status;
  }
  return 0xFF;
}

void Hercules::out(uint16_t port, uint8_t value) {
  if (port >= kCrtcFirst && port <= kCrtcLast) {
    crtc_.port_out(port, value);
    return;
  }
  switch (port) {
    case kModeControl: mode_control_ = value; break;
    // Only these two bits of the configuration are kept, while mode control above is stored whole.
    case kConfiguration: configuration_ = value & (kAllowGraphics | kMapPage1); break;
    case kLightPenClear: crtc_.clear_light_pen(); break;
    case kLightPenSet: crtc_.set_light_pen(); break;
    default: break;
  }
}

// An address the card does not answer reads 0xFF, and a write to it is dropped; the block calls
// below keep the same rule.
uint8_t Hercules::read(uint32_t addr) { return decodes(addr) ? vram_[vram_offset(addr)] : 0xFF; }

void Hercules::write(uint32_t addr, uint8_t value) {
  if (decodes(addr)) vram_[vram_offset(addr)] = value;
}

// Block calls stay inside one 32 KB page, so one test of the page covers the block.
void Hercules::read_block(uint32_t addr, std::span<uint8_t> dst) {
  const uint32_t off = vram_offset(addr);
  // n stops the copy at the end of vram_; what remains is handed to the base class's block call.
  const size_t n = std::min<size_t>(dst.size(), kVramSize - off);
  if (!decodes(addr)) {
    std::fill(dst.begin(), dst.end(), 0xFF);
    return;
  }
  std::memcpy(dst.data(), &vram_[off], n);
  if (n < dst.size()) MemoryDevice::read_block(addr + uint32_t(n), dst.subspan(n));
}

void Hercules::write_block(uint32_t addr, std::span<const uint8_t> src) {
  if (!decodes(addr)) return;
  const uint32_t off = vram_offset(addr);
  const size_t n = std::min<size_t>(src.size(), kVramSize - off);
  std::memcpy(&vram_[off], src.data(), n);
  if (n < src.size()) MemoryDevice::write_block(addr + uint32_t(n), src.subspan(n));
}

// A frame without width or height becomes a dark 720 x 350 screen; otherwise the decoded size
// stands, dark when the video bit is off.
Frame Hercules::scanout() const {
  return monitor_frame(shows_graphics() ? graphics_frame() : text_frame(), mode_control_ & kVideoOn, 720, 350);
}

Frame Hercules::graphics_frame() const {
  // Each character clock fetches two bytes, 16 dots; scan line bits 0-1 pick the 8 KB bank.
  const int columns = std::min(crtc_.displayed_columns(), kMaxWidth / 16);
  const int lines_per_row = crtc_.scan_lines_per_row();
  // A program that sets 87 rows of 4 lines gets 348 lines, and 45 columns of 16 dots give the full
  // 720.
  const int height = std::min(crtc_.displayed_rows() * lines_per_row, kMaxLines);
  Frame frame = Frame::blank(columns * 16, height);
  const uint32_t page = shown_page_offset();
  uint8_t* p = frame.rgb.data();
  for (int y = 0; y < height; ++y) {
    const uint32_t row_address = crtc_.row_address(y);
    // The line within the character row picks one of four banks, 0x2000 apart, so neighbouring
    // scan lines lie in different banks.
    const uint32_t bank = uint32_t(y % lines_per_row & 3) << 13;
    for (int x = 0; x < columns * 2; ++x) {
      const uint8_t byte = vram_[page | bank | ((row_address * 2 + uint32_t(x)) & 0x1FFF)];
      // The highest bit is the leftmost dot. p moves on for dark dots too, which keep what
      // Frame::blank put there.
      for (int bit = 7; bit >= 0; --bit, p += 3) {
        if ((byte >> bit) & 1) {
          p[0] = kPhosphor.r;
          p[1] = kPhosphor.g;
          p[2] = kPhosphor.b;
        }
      }
    }
  }
  return frame;
}

Frame Hercules::text_frame() const {
  // 720 / 9 allows 80 columns, and below 350 / 14 allows 25 rows of the usual cell; a row that
  // would not fit whole is left out.
  const int columns = std::min(crtc_.displayed_columns(), kMaxWidth / 9);
  const int cell_height = crtc_.scan_lines_per_row();
  const int rows = std::min(crtc_.displayed_rows(), std::max(1, kMaxLines / cell_height));
  Frame frame = Frame::blank(columns * 9, std::min(rows * cell_height, kMaxLines));
  const auto font = fonts::mda_8x14();
  const uint32_t page = shown_page_offset();
  const bool blink = mode_control_ & kBlink;
  // The character ROM holds 14 lines a character; lines below them stay dark.
  std::array<uint8_t, 32> glyph{};
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      // A full screen takes 80 * 25 * 2 = 4000 of the 4096 bytes; cells past the end, as after a
      // moved start address, wrap to the beginning of the page.
      const uint32_t address = page | ((crtc_.cell_address(row, column) * 2u) & kTextMask);
      const uint8_t code = vram_[address], attribute = vram_[address + 1];
      for (int r = 0; r < cell_height; ++r) glyph[size_t(r)] = r < 14 ? font[size_t(code) * 14 + size_t(r)] : 0;
      const CellColours colours = mono_attribute(attribute, blink);
      // An underline row of -1 stands for no underline; row 12 is passed only when the attribute
      // asks for one.
      draw_text_cell(frame, column * 9, row * cell_height,
                     {std::span(glyph).first(size_t(cell_height)), code, 9, true,
                      colours.underline ? kUnderlineRow : -1, colours});
    }
  }
  return frame;
}

// Clearing the configuration first withdraws graphics and the second page, so the card is back in
// its text setup whatever ran before. The controller is then loaded in the dark, and the last
// write turns the picture on with its registers complete.
void hercules_load_text_registers(PortBus& ports) {
  ports.out(kConfiguration, 0x00);
  ports.out(kModeControl, Hercules::kBlink);  // text, video off while the controller is loaded
  load_crtc(ports, kCrtcIndex, kTextCrtc);
  ports.out(kModeControl, Hercules::kBlink | Hercules::kVideoOn);  // as the BIOS leaves it
}

}  // namespace platform
