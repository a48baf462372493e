#include <algorithm>

#include "platform/adapters/text_render.h"
#include "platform/adapters/vga.h"

// Scan-out: the screen geometry the CRT controller programs, the attribute and DAC colours, and
// the text, planar and packed frames.
namespace platform {

namespace {

// Eight pixels of one plane byte: byte i of the word holds bit 7 - i (leftmost pixel first).
struct BitSpread {
  uint64_t words[256];
  constexpr BitSpread() : words{} {
    for (int b = 0; b < 256; ++b) {
      uint64_t w = 0;
      for (int i = 0; i < 8; ++i) w |= uint64_t((b >> (7 - i)) & 1) << (8 * i);
      words[b] = w;
    }
  }
};
constexpr BitSpread kSpread{};

Rgb dac_rgb(Rgb levels) { return {dac_to_8bit(levels.r), dac_to_8bit(levels.g), dac_to_8bit(levels.b)}; }

// An EGA palette value rgbRGB: on the 350-line monitor each gun takes 2 x high + low; on the
// CGA-type 200-line monitor bit 4 is the intensity and bits 0-2 blue, green and red.
Rgb ega_colour(uint8_t value, bool monitor_350) {
  if (!monitor_350) return rgbi_colour(static_cast<uint8_t>((value & 7) | ((value >> 1) & 8)));
  auto level = [&](int high, int low) {
    return level2_to_8bit(static_cast<uint8_t>(((value >> high) & 1) * 2 + ((value >> low) & 1)));
  };
  return {level(2, 5), level(1, 4), level(0, 3)};
}

// Character attribute bits of the text modes.
constexpr uint8_t kForeground = 0x0F, kFontSelect = 0x08, kUnderlineBits = 0x77, kUnderlined = 0x01;
constexpr uint8_t kPaletteValue = 0x3F;  // the six bits a palette register holds

}  // namespace

struct Vga::Geometry {
  bool graphics = false;
  bool packed = false;       // 256 colours, one byte a pixel
  bool substituted = false;  // row scan bits replace address bits 13/14 (CGA layout)
  bool byte_mode = false;
  int width = 1, height = 1;
  int columns = 1;      // character clocks a line
  int char_width = 8;   // pixels a character clock
  int cell_height = 1;  // max scan line + 1
  uint32_t start = 0;   // CRTC address counter of the first character
  uint32_t pitch = 0;   // counter steps a row
  uint32_t plane_mask = 0xFFFF;
};

int Vga::display_end() const {
  using namespace vga_crtc;
  const uint8_t overflow = crtc_[kOverflow];
  int end = crtc_[kVerticalDisplayEnd] | ((overflow & kDisplayEndBit8) << 7);
  if (!ega()) end |= (overflow & kDisplayEndBit9) << 3;
  return end;
}

Vga::Geometry Vga::geometry() const {
  using namespace vga_crtc;
  const bool ext = extended();
  Geometry g;
  g.graphics = attr_mode() & vga_attr::kGraphics;
  g.packed = g.graphics && !ega() && shift_256();
  g.columns = crtc_[kHorizontalDisplayEnd] + 1;
  if (!g.graphics) {
    g.char_width = eight_dot_characters() ? 8 : 9;
  } else if (g.packed) {
    // Mode 0x13 spends two dots on a pixel; the extended modes one.
    g.char_width = full_rate_pixels() ? 8 : 4;
  }
  const bool double_scan = !ega() && (crtc_[kMaxScanLine] & kDoubleScan);
  const int lines = std::max(1, (display_end() + 1) / (double_scan ? 2 : 1));
  g.cell_height = (crtc_[kMaxScanLine] & kScanLines) + 1;
  g.substituted = (crtc_mode_control() & (kNoBank13 | kNoBank14)) != (kNoBank13 | kNoBank14);
  // Graphics lines that a character row repeats without a change of address show once.
  g.height = (g.graphics && !g.substituted) ? std::max(1, lines / g.cell_height) : lines;
  g.width = g.columns * g.char_width;
  g.byte_mode = crtc_mode_control() & kByteMode;
  g.start = uint32_t(crtc_[kStartHigh] << 8 | crtc_[kStartLow]);
  g.pitch = uint32_t(crtc_[kOffset]) * 2;
  g.plane_mask = kEgaVgaPlane - 1;
  if (ext) {
    g.start |= start_high() << 16;
    g.pitch = g.packed ? line_width() / 4u : line_width();
    g.plane_mask = plane_size_ - 1;
  }
  return g;
}

Rgb Vga::attribute_colour(uint8_t pixel) const {
  using namespace vga_attr;
  const uint8_t value = palette(pixel & attr_[kColourPlaneEnable]) & kPaletteValue;
  if (ega()) return ega_colour(value, misc_ & vga_misc::kNegativeVSync);
  const uint8_t select = attr_[kColourSelect];
  uint8_t index = value;
  if (attr_mode() & kPaletteBits54) index = static_cast<uint8_t>((value & 0x0F) | ((select & kSelect54) << 4));
  index = static_cast<uint8_t>(index | ((select & kSelect76) << 4));
  return dac_rgb(dac_.shown(index));
}

// Mode 0x13 sends both halves of a pixel byte through the palette registers; the extended
// modes take the byte straight to the DAC.
std::array<Rgb, 256> Vga::colours_256() const {
  std::array<Rgb, 256> lut;
  const bool direct = full_rate_pixels();
  for (int v = 0; v < 256; ++v) {
    uint8_t index = static_cast<uint8_t>(v);
    if (!direct) index = static_cast<uint8_t>(((palette(v >> 4) & 0x0F) << 4) | (palette(v) & 0x0F));
    lut[size_t(v)] = dac_rgb(dac_.shown(index));
  }
  return lut;
}

Frame Vga::scanout() const {
  if (std::optional<PaletteFrame> numbers = palette_scanout()) return numbers->to_rgb();
  const Geometry g = geometry();
  Frame frame = Frame::blank(g.width, g.height);
  if (!screen_off() && (attr_index_ & vga_attr::kPaletteOn)) scan_text(frame, g);
  return frame;
}

// A screen switched off shows colour 0 in black.
std::optional<PaletteFrame> Vga::palette_scanout() const {
  const Geometry g = geometry();
  const bool shown = !screen_off() && (attr_index_ & vga_attr::kPaletteOn);
  if (shown && !g.graphics) return std::nullopt;
  PaletteFrame frame{g.width, g.height, {}, {}};
  if (!shown) {
    frame.allocate();
  } else if (g.packed) {
    scan_packed(frame, g);
  } else {
    scan_graphics(frame, g);
  }
  return frame;
}

namespace {

// Where the CRT controller fetches the character clock `counter` of a row at row scan `rs`.
uint32_t fetch_address(uint32_t counter, int rs, uint8_t mode_control, bool word_mode, uint32_t mask) {
  uint32_t a = word_mode ? counter << 1 : counter;
  if (!(mode_control & vga_crtc::kNoBank13)) a = (a & ~0x2000u) | (uint32_t(rs & 1) << 13);
  if (!(mode_control & vga_crtc::kNoBank14)) a = (a & ~0x4000u) | (uint32_t((rs >> 1) & 1) << 14);
  return a & mask;
}

}  // namespace

// Font A (attribute bit 3 set) and font B: each a 3-bit map number, bits 2-3 and 5, bits 0-1 and 4
// of the character map select register. The EGA has four maps, the VGA eight.
uint32_t Vga::font_offset(bool font_a) const {
  const uint8_t s = character_map();
  const int map = font_a ? ((s >> 2) & 3) | ((s >> 3) & 4) : (s & 3) | ((s >> 2) & 4);
  return uint32_t((map & 3) * 0x4000 + (ega() ? 0 : (map >> 2) * 0x2000));
}

void Vga::scan_text(Frame& frame, const Geometry& g) const {
  std::array<Rgb, 16> colours;
  for (int v = 0; v < 16; ++v) colours[size_t(v)] = attribute_colour(uint8_t(v));
  const uint32_t font_a = font_offset(true), font_b = font_offset(false);
  const bool blink = attr_mode() & vga_attr::kBlink;
  const bool mono = attr_mode() & vga_attr::kMonochrome;
  const int underline = crtc_[vga_crtc::kUnderline] & vga_crtc::kUnderlineRow;
  const int rows = (g.height + g.cell_height - 1) / g.cell_height;
  const int glyph_rows = std::min(g.cell_height, 32);
  std::array<uint8_t, 32> glyph{};
  for (int row = 0; row < rows; ++row) {
    for (int col = 0; col < g.columns; ++col) {
      const uint32_t counter = g.start + uint32_t(row) * g.pitch + uint32_t(col);
      const uint32_t a =
          fetch_address(counter, 0, vga_crtc::kNoBank13 | vga_crtc::kNoBank14, !g.byte_mode, g.plane_mask);
      const uint8_t code = vram_[size_t(a) * 4];
      const uint8_t at = vram_[size_t(a) * 4 + 1];
      const uint32_t font = ((at & kFontSelect) ? font_a : font_b) + uint32_t(code) * 32;
      for (int r = 0; r < glyph_rows; ++r) glyph[size_t(r)] = vram_[size_t((font + uint32_t(r)) & 0xFFFF) * 4 + 2];
      TextCell cell;
      cell.glyph = std::span<const uint8_t>(glyph.data(), size_t(glyph_rows));
      cell.code = code;
      cell.width = g.char_width;
      cell.line_graphics = attr_mode() & vga_attr::kLineGraphics;
      cell.underline_row = (mono && (at & kUnderlineBits) == kUnderlined) ? underline : -1;
      cell.colours.foreground = colours[at & kForeground];
      cell.colours.background = colours[blink ? (at >> 4) & 7 : at >> 4];
      draw_text_cell(frame, col * g.char_width, row * g.cell_height, cell);
    }
  }
}

// Planar 16 colours (one bit a plane) and the CGA-compatible shift interleave (two bits a pixel
// from the even and the odd plane of each pair).
void Vga::scan_graphics(PaletteFrame& frame, const Geometry& g) const {
  for (int v = 0; v < 16; ++v) frame.colours[size_t(v)] = attribute_colour(uint8_t(v));
  frame.allocate();
  const bool interleave = shift_interleave();
  const uint8_t mode_control = crtc_mode_control();
  const int pan = panning();
  const int clocks = g.columns + (pan ? 1 : 0);
  std::vector<uint8_t> line(size_t(clocks) * 8 + 8);
  for (int y = 0; y < g.height; ++y) {
    const int row = g.substituted ? y / g.cell_height : y;
    const int rs = g.substituted ? y % g.cell_height : 0;
    const uint32_t row_start = g.start + uint32_t(row) * g.pitch;
    for (int c = 0; c < clocks; ++c) {
      const uint32_t a = fetch_address(row_start + uint32_t(c), rs, mode_control, !g.byte_mode, g.plane_mask);
      const uint8_t* p = &vram_[size_t(a) * 4];
      uint8_t* out = &line[size_t(c) * 8];
      if (interleave) {
        for (int i = 0; i < 8; ++i) {
          const int shift = 6 - 2 * (i & 3);
          const uint8_t lo = p[i < 4 ? 0 : 1], hi = p[i < 4 ? 2 : 3];
          out[i] = static_cast<uint8_t>(((lo >> shift) & 3) | (((hi >> shift) & 3) << 2));
        }
      } else {
        const uint64_t px =
            kSpread.words[p[0]] | (kSpread.words[p[1]] << 1) | (kSpread.words[p[2]] << 2) | (kSpread.words[p[3]] << 3);
        for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(px >> (8 * i));
      }
    }
    uint8_t* dst = &frame.pixels[size_t(y) * size_t(g.width)];
    for (int x = 0; x < g.width; ++x) dst[x] = line[size_t(x + pan)] & 15;
  }
}

// 256 colours: the chained planes read as linear bytes, four to a character clock address.
void Vga::scan_packed(PaletteFrame& frame, const Geometry& g) const {
  frame.colours = colours_256();
  frame.allocate();
  const bool ext = extended();
  const size_t mask = ext ? vram_.size() - 1 : size_t(kEgaVgaPlane) * 4 - 1;
  const size_t pitch = ext ? size_t(line_width()) : size_t(g.pitch) * 4;
  const size_t first = size_t(g.start) * 4;
  const int pan = panning() >> (ext ? 0 : 1);
  const uint8_t* mem = vram_.data();
  for (int y = 0; y < g.height; ++y) {
    const size_t start = first + size_t(y) * pitch + size_t(pan);
    uint8_t* dst = &frame.pixels[size_t(y) * size_t(g.width)];
    if (start + size_t(g.width) <= mask + 1) {
      std::copy_n(mem + start, size_t(g.width), dst);
    } else {
      for (int x = 0; x < g.width; ++x) dst[x] = mem[(start + size_t(x)) & mask];
    }
  }
}

}  // namespace platform
