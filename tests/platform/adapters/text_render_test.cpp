/*
 * Checks the font tables and the text drawing helpers without an adapter behind them. A font is a
 * flat table of 256 glyphs with one byte per row, so glyph c of height h starts at byte c * h. The
 * colour helpers turn an attribute byte into foreground and background, and draw_text_cell paints
 * one glyph in such colours into a Frame whose pixels are read back. The tests share no state and
 * may run in any order.
 */
#include "platform/adapters/text_render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/adapters/fonts/fonts.h"

namespace platform {
namespace {

TEST(Fonts, EveryCodeButTheBlanksHasAPattern) {
  struct Font {
    std::span<const uint8_t> data;
    size_t height;
  };
  for (const Font& font : {Font{fonts::cp437_8x8(), 8}, Font{fonts::cp437_8x14(), 14}, Font{fonts::cp437_8x16(), 16},
                           Font{fonts::mda_8x14(), 14}}) {
    ASSERT_EQ(font.data.size(), 256 * font.height);
    for (int code = 0; code < 256; ++code) {
      // For code 0x41 at height 16 this takes bytes 1040 to 1055.
      const auto rows = font.data.subspan(code * font.height, font.height);
      const bool blank = std::all_of(rows.begin(), rows.end(), [](uint8_t b) { return b == 0; });
      const bool should_be_blank = code == 0 || code == 0x20 || code == 0xFF;
      EXPECT_EQ(blank, should_be_blank) << "height " << font.height << " code " << code;
    }
  }
}

TEST(Fonts, FullBlockAndLineCharactersFillTheirCells) {
  for (auto font : {fonts::cp437_8x8(), fonts::cp437_8x14(), fonts::cp437_8x16(), fonts::mda_8x14()}) {
    const size_t h = font.size() / 256;
    for (size_t r = 0; r < h; ++r) {
      EXPECT_EQ(font[0xDB * h + r], 0xFF) << "full block, height " << h;
      EXPECT_EQ(font[0xB3 * h + r], font[0xB3 * h]) << "the vertical line runs unbroken, height " << h;
    }
    // The loop compares rows only with row 0, so an all-zero glyph would pass it; this rules that
    // out.
    EXPECT_NE(font[0xB3 * h], 0);
    // The horizontal line reaches both edges of the cell, so that 9-dot cells join it up.
    EXPECT_EQ(std::count(font.begin() + 0xC4 * h, font.begin() + 0xC5 * h, 0xFF), 1);
  }
}

TEST(TextRender, RgbiColoursKeepBrownAndWrapTheIndex) {
  EXPECT_EQ(rgbi_colour(0), (Rgb{0x00, 0x00, 0x00}));
  EXPECT_EQ(rgbi_colour(6), (Rgb{0xAA, 0x55, 0x00}));
  EXPECT_EQ(rgbi_colour(8), (Rgb{0x55, 0x55, 0x55}));
  EXPECT_EQ(rgbi_colour(9), (Rgb{0x55, 0x55, 0xFF}));
  EXPECT_EQ(rgbi_colour(15), (Rgb{0xFF, 0xFF, 0xFF}));
  // 0x1E and 14 agree in their low four bits, so the upper bits must not count.
  EXPECT_EQ(rgbi_colour(0x1E), rgbi_colour(14));
}

TEST(TextRender, MonochromeAttributes) {
  const Rgb black{}, normal = kMonoNormal, intense = kMonoIntense;
  struct Case {
    uint8_t attribute;
    bool blink;
    Rgb fg, bg;
    bool underline;
  };
  // 0x11 ends in the same bits as the underlined 0x01 but has a background bit set, and so gets no
  // underline. 0xF0 shows both meanings of bit 7: normal background while blinking is on, intense
  // when it is off.
  const Case cases[] = {
      {0x07, true, normal, black, false}, {0x0F, true, intense, black, false}, {0x70, true, black, normal, false},
      {0x01, true, normal, black, true},  {0x09, true, intense, black, true},  {0x00, true, black, black, false},
      {0x08, true, black, black, false},  {0x80, true, black, black, false},   {0x88, true, black, black, false},
      {0x87, true, normal, black, false}, {0xF0, true, black, normal, false},  {0xF0, false, black, intense, false},
      {0x11, true, normal, black, false},
  };
  for (const Case& c : cases) {
    const CellColours got = mono_attribute(c.attribute, c.blink);
    EXPECT_EQ(got.foreground, c.fg) << std::hex << int(c.attribute);
    EXPECT_EQ(got.background, c.bg) << std::hex << int(c.attribute);
    EXPECT_EQ(got.underline, c.underline) << std::hex << int(c.attribute);
  }
}

TEST(TextRender, ColourAttributeBitSevenBlinksOrBrightensTheBackground) {
  EXPECT_EQ(colour_attribute(0x9E, true).background, rgbi_colour(1));
  EXPECT_EQ(colour_attribute(0x9E, false).background, rgbi_colour(9));
  EXPECT_EQ(colour_attribute(0x9E, true).foreground, rgbi_colour(14));
}

TEST(TextRender, NinthDotRepeatsTheEighthOnlyForLineCharacters) {
  // Row 0 lights only the eighth dot, row 1 only the first, and row 2 none, so column 8 can be lit
  // only by a repeated dot.
  const std::vector<uint8_t> glyph{0x01, 0x80, 0x00};
  const Rgb fg{1, 2, 3}, bg{9, 9, 9};
  struct Case {
    uint8_t code;
    bool line_graphics;
    bool ninth_lit;
  };
  // 0xC0 and 0xDF are the ends of the repeating range and 0xBF and 0xE0 their neighbours; 0xC4
  // lies inside it, but with line graphics off.
  for (const Case& c : {Case{0xC0, true, true}, Case{0xDF, true, true}, Case{0xBF, true, false},
                        Case{0xE0, true, false}, Case{0xC4, false, false}}) {
    Frame frame = Frame::blank(9, 3);
    draw_text_cell(frame, 0, 0, {glyph, c.code, 9, c.line_graphics, -1, {fg, bg}});
    EXPECT_EQ(frame.at(7, 0), fg);
    EXPECT_EQ(frame.at(8, 0), c.ninth_lit ? fg : bg) << std::hex << int(c.code);
    EXPECT_EQ(frame.at(0, 1), fg);
    EXPECT_EQ(frame.at(8, 1), bg);
  }
}

TEST(TextRender, UnderlineRowSpansTheCellAndDrawingClipsAtTheFrame) {
  // The glyph is blank, so foreground pixels can come only from the underline row.
  const std::vector<uint8_t> glyph(14, 0x00);
  const Rgb fg{0xAA, 0xAA, 0xAA};
  Frame frame = Frame::blank(12, 10);
  draw_text_cell(frame, 5, -2, {glyph, 'A', 9, true, 12, {fg, {}}});  // lands at line 10: outside
  draw_text_cell(frame, 5, -4, {glyph, 'A', 9, true, 12, {fg, {}}});  // underline on line 8
  // The cell covers x = 5 to 13 and the frame ends at 11, so the underline is cut at the right
  // edge.
  for (int x = 0; x < 12; ++x) EXPECT_EQ(frame.at(x, 8), x >= 5 ? fg : Rgb{}) << x;
  EXPECT_EQ(frame.at(11, 7), Rgb{});
  // With fg as background too, a single stray pixel of these far-off cells would show.
  draw_text_cell(frame, -100, -100, {glyph, 'A', 9, true, 0, {fg, fg}});
  draw_text_cell(frame, 100, 100, {glyph, 'A', 9, true, 0, {fg, fg}});
  EXPECT_EQ(frame.at(0, 0), Rgb{});
}

}  // namespace
}  // namespace platform
