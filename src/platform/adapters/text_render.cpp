/*
 * Turns attribute bytes into colours and paints single character cells into an RGB frame. A caller
 * gets its colours from one of the two attribute functions, passes them in a TextCell with the
 * glyph rows, and draw_text_cell decides dot by dot between foreground and background.
 */
#include "platform/adapters/text_render.h"

#include <algorithm>
#include <array>

namespace platform {

namespace {

// Bits 2, 1 and 0 switch red, green and blue at 0xAA and bit 3 adds 0x55 to each; entry 6 is the
// exception, with green halved to make brown.
constexpr std::array<Rgb, 16> kRgbi{{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

constexpr Rgb kBlack{};

bool lit(uint8_t row, int dot, const TextCell& cell) {
  if (dot < 8) return (row >> (7 - dot)) & 1;
  // The ninth dot: the character generator repeats the eighth only for the line characters.
  return cell.line_graphics && cell.code >= 0xC0 && cell.code <= 0xDF && (row & 1);
}

}  // namespace

Rgb rgbi_colour(uint8_t index) { return kRgbi[index & 15]; }

CellColours colour_attribute(uint8_t attribute, bool blink_enabled) {
  // With blinking on, bit 7 is no longer part of the background: 0x9F gives background 1, but 9
  // with blinking off.
  const uint8_t background = blink_enabled ? (attribute >> 4) & 7 : attribute >> 4;
  return {rgbi_colour(attribute & 15), rgbi_colour(background), false};
}

CellColours mono_attribute(uint8_t attribute, bool blink_enabled) {
  const uint8_t foreground = attribute & 7;
  const uint8_t background = (attribute >> 4) & 7;
  const bool intense = attribute & 0x08;
  // Reverse video, tested before the dark case because it also has foreground 0.
  if (background == 7 && foreground == 0) {
    const bool bright = !blink_enabled && (attribute & 0x80);
    return {kBlack, bright ? kMonoIntense : kMonoNormal, false};
  }
  if (foreground == 0) return {kBlack, kBlack, false};
  // Underlining needs foreground 1 on background 0, so 0x01 and 0x09 have it and 0x11 does not.
  return {intense ? kMonoIntense : kMonoNormal, kBlack, foreground == 1 && background == 0};
}

void draw_text_cell(Frame& frame, int x, int y, const TextCell& cell) {
  const int rows = int(cell.glyph.size());
  // Clips the cell to the frame: 9 dots at x = 716 in a 720-dot frame leave dots 0 to 3.
  const int first_row = std::max(0, -y), last_row = std::min(rows, frame.height - y);
  const int first_dot = std::max(0, -x), last_dot = std::min(cell.width, frame.width - x);
  for (int r = first_row; r < last_row; ++r) {
    const uint8_t row = cell.glyph[size_t(r)];
    const bool underline = r == cell.underline_row;
    uint8_t* p = &frame.rgb[(size_t(y + r) * size_t(frame.width) + size_t(x + first_dot)) * 3];
    for (int d = first_dot; d < last_dot; ++d, p += 3) {
      const Rgb c = (underline || lit(row, d, cell)) ? cell.colours.foreground : cell.colours.background;
      p[0] = c.r;
      p[1] = c.g;
      p[2] = c.b;
    }
  }
}

}  // namespace platform
