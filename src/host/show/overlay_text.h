#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Text over a picture, drawn with the PC's own code page 437 font (8 x 16, the VGA's): the
// browser's information, its overlay line and the names in its grid.
namespace host::overlay {

inline constexpr int kGlyphWidth = 8, kGlyphHeight = 16;

struct RgbaImage {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // four bytes a pixel, not premultiplied
};

struct Colour {
  uint8_t r = 0, g = 0, b = 0, a = 255;
};

// UTF-8 as code page 437 characters; '?' for what the page lacks.
std::string to_cp437(std::string_view utf8);

// The lines cut into pieces of at most `columns` characters, at a space where there is one.
std::vector<std::string> wrapped(const std::vector<std::string>& cp437_lines, size_t columns);

// The lines (code page 437) on a box of `background`, `padding` pixels around the text, each
// glyph pixel `scale` x `scale` pixels.
RgbaImage text_box(const std::vector<std::string>& cp437_lines, Colour text, Colour background, int padding,
                   int scale = 1);

}  // namespace host::overlay
