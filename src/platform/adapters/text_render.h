#pragma once
#include <cstdint>
#include <span>

#include "platform/frame.h"

// What every adapter's text scanout shares: one character cell drawn from its glyph rows, the
// 16 RGBI colours and the two ways an attribute byte is read.
namespace platform {

// The 16 colours of a CGA-type (RGBI) monitor; index 6 is brown, not dark yellow.
Rgb rgbi_colour(uint8_t index);

// Monochrome display levels: normal and intense phosphor.
inline constexpr Rgb kMonoNormal{0xAA, 0xAA, 0xAA};
inline constexpr Rgb kMonoIntense{0xFF, 0xFF, 0xFF};

struct CellColours {
  Rgb foreground;
  Rgb background;
  bool underline = false;
};

// A colour text attribute: bits 0-3 foreground, 4-6 background, bit 7 blink (its visible phase
// is shown: the character) or, with blinking off, the background's intensity.
CellColours colour_attribute(uint8_t attribute, bool blink_enabled);

// A monochrome text attribute as the monochrome display adapter shows it: 07 normal, 0F
// intense, 70 reverse, 01 underline, 00/08/80/88 nothing visible. Bit 3 makes the foreground
// intense; bit 7 blinks (visible phase shown) or, with blinking off, makes a reverse
// background intense.
CellColours mono_attribute(uint8_t attribute, bool blink_enabled);

struct TextCell {
  std::span<const uint8_t> glyph;  // one byte a scan line, bit 7 the leftmost dot
  uint8_t code = 0;                // the character code (for the 9th-dot rule)
  int width = 8;                   // 8 or 9 dots
  bool line_graphics = true;       // 9-dot cells: codes C0-DF repeat dot 8 in dot 9
  int underline_row = -1;          // this scan line lit across the cell, if inside it
  CellColours colours;
};

// Draws the cell with its top left corner at (x, y); as many scan lines as the glyph has.
// Parts outside the frame are left out.
void draw_text_cell(Frame& frame, int x, int y, const TextCell& cell);

}  // namespace platform
