/*
 * Turns text into an RGBA picture in three steps that build on each other: conversion to one byte
 * a character, wrapping by byte count, and drawing with the font. The order matters, because
 * wrapping and drawing take a byte for a column, which holds for code page 437 but not for UTF-8.
 */
#include "host/show/overlay_text.h"

#include <algorithm>

#include "host/show/cp437.h"
#include "platform/adapters/fonts/fonts.h"

namespace host::overlay {

std::string to_cp437(std::string_view utf8) {
  std::string out;
  cp437::Utf8Decoder decoder;
  for (char c : utf8) {
    const auto b = static_cast<uint8_t>(c);
    // A plain character inside an unfinished sequence ends it: the broken part becomes one '?',
    // and the reset lets this byte be decoded as itself.
    if (b < 0x80 && decoder.pending()) {
      decoder.reset();
      out += '?';
    }
    if (const std::optional<char32_t> point = decoder.feed(b)) {
      // Control codes are refused here because from_unicode() would pass them through, and the
      // font would draw them as symbols.
      const std::optional<uint8_t> code = *point >= 0x20 ? cp437::from_unicode(*point) : std::nullopt;
      out += char(code.value_or('?'));
    }
  }
  return out;
}

// Where the text of a "label:   text" line begins, for the lines it is wrapped into; 0 for others.
size_t hanging_indent(std::string_view line) {
  // For "Size:   320" the colon is at 4 and the result is 8. The limits on both positions keep an
  // ordinary sentence with a late colon from being indented.
  const size_t colon = line.find(": ");
  if (colon == std::string_view::npos || colon > 20) return 0;
  const size_t text = line.find_first_not_of(' ', colon + 1);
  return text == std::string_view::npos || text > 24 ? 0 : text;
}

std::vector<std::string> wrapped(const std::vector<std::string>& lines, size_t columns) {
  std::vector<std::string> out;
  columns = std::max<size_t>(columns, 1);
  for (std::string_view line : lines) {
    // An indent of half the width or more is dropped, so continuation lines keep over half the
    // columns and `room` below cannot wrap around.
    const size_t indent = hanging_indent(line) < columns / 2 ? hanging_indent(line) : 0;
    std::string lead;
    while (lead.size() + line.size() > columns) {
      const size_t room = columns - lead.size();
      // The search includes index `room` itself, so a word that ends exactly at the limit still
      // fits.
      size_t cut = line.rfind(' ', room);
      // A space in the first half would leave a very short piece, so the word is cut at the limit
      // instead.
      if (cut == std::string_view::npos || cut < room / 2) cut = room;
      out.push_back(lead + std::string(line.substr(0, cut)));
      line.remove_prefix(cut);
      while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
      lead.assign(indent, ' ');
    }
    out.push_back(lead + std::string(line));
  }
  return out;
}

RgbaImage text_box(const std::vector<std::string>& lines, Colour text, Colour background, int padding, int scale) {
  scale = std::max(scale, 1);
  size_t longest = 0;
  for (const std::string& line : lines) longest = std::max(longest, line.size());
  RgbaImage image;
  image.width = int(longest) * kGlyphWidth * scale + 2 * padding;
  image.height = int(lines.size()) * kGlyphHeight * scale + 2 * padding;
  image.rgba.resize(size_t(image.width) * size_t(image.height) * 4);
  for (size_t i = 0; i < image.rgba.size(); i += 4) {
    image.rgba[i] = background.r, image.rgba[i + 1] = background.g, image.rgba[i + 2] = background.b;
    image.rgba[i + 3] = background.a;
  }
  const std::span<const uint8_t> font = platform::fonts::cp437_8x16();
  for (size_t row = 0; row < lines.size(); ++row) {
    for (size_t column = 0; column < lines[row].size(); ++column) {
      // A glyph is 16 bytes, one a row, so code 65 starts at byte 1040. The cast keeps codes above
      // 0x7F from becoming negative where char is signed.
      const size_t glyph = size_t(static_cast<uint8_t>(lines[row][column])) * kGlyphHeight;
      for (int gy = 0; gy < kGlyphHeight * scale; ++gy) {
        const uint8_t bits = font[glyph + size_t(gy / scale)];
        for (int gx = 0; gx < kGlyphWidth * scale; ++gx) {
          // The highest bit is the leftmost pixel. At scale 2, gx 0 and 1 both test 0x80; clear
          // bits leave the background filled in above.
          if (!(bits & (0x80 >> (gx / scale)))) continue;
          const size_t x = size_t(padding) + column * kGlyphWidth * size_t(scale) + size_t(gx);
          const size_t y = size_t(padding) + row * kGlyphHeight * size_t(scale) + size_t(gy);
          uint8_t* p = &image.rgba[(y * size_t(image.width) + x) * 4];
          p[0] = text.r, p[1] = text.g, p[2] = text.b, p[3] = text.a;
        }
      }
    }
  }
  return image;
}

}  // namespace host::overlay
