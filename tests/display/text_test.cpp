/*
 * Calls the text writers XWRISTR and HWRISTR on an emulated machine and reads video memory back to
 * see what they drew. XWRISTR runs in BIOS modes 3 and 13h, HWRISTR on a Hercules card that must
 * first be put in graphics mode. Arguments travel as one list of values whose length matters: a
 * call with the wrong count has to leave the screen as it was. For Hercules, the bytes gathered
 * from a screen cell are compared with the font bytes in the machine's own ROM, so no glyph is
 * spelled out here.
 */
#include "display/text.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "display/modes.h"
#include "display_test_util.h"

namespace {

using namespace display_test;
using platform::Machine;
using platform::Profile;

// Holds for codes 0 to 127, eight bytes each: 'A' (41h) starts at FA6Eh + 208h = FC76h. Codes from
// 128 up have their table behind vector 1Fh instead.
std::vector<uint8_t> rom_pattern(Machine& pc, uint8_t code) {
  return read_bytes(pc, 0xF000, uint16_t(0xFA6E + 8 * code), 8);
}

// The byte in column x of Hercules page 0 screen line y.
uint8_t hercules_byte(Machine& pc, int y, int x) {
  return pc.memory().read8(0xB000, uint16_t(0x2000 * (y % 4) + 90 * (y / 4) + x));
}

std::vector<uint8_t> cell(Machine& pc, int row, int column) {
  std::vector<uint8_t> v;
  for (int k = 0; k < 8; ++k) v.push_back(hercules_byte(pc, 8 * row + k, column));
  return v;
}

TEST(Xwristr, WritesWithTheAttributeAndLeavesTheCursorOnTheLastCharacter) {
  Machine pc{Profile::Vga};
  bios_mode(pc, 3);
  Values args{num(24), num(10), num(0), num(0x41), text("BILD: A.PCX")};
  display::XWRISTR(pc, args);
  const std::string want = "BILD: A.PCX";
  for (size_t i = 0; i < want.size(); ++i) {
    uint16_t off = uint16_t((24 * 80 + 10 + i) * 2);
    EXPECT_EQ(pc.memory().read8(0xB800, off), uint8_t(want[i])) << i;
    EXPECT_EQ(pc.memory().read8(0xB800, off + 1), 0x41) << i;
  }
  // The BIOS keeps the cursor of page 0 here, row in the high byte: 11 characters from column 10
  // end at column 20, so the word is 1814h.
  EXPECT_EQ(pc.memory().read16(0x40, 0x50), (24 << 8) | (10 + want.size() - 1));
}

TEST(Xwristr, OnlyWithExactlyFiveArguments) {
  for (size_t count : {0, 4, 6}) {
    Machine pc{Profile::Vga};
    bios_mode(pc, 3);
    auto before = read_bytes(pc, 0xB800, 0, 4000);
    Values args{num(0), num(0), num(0), num(0x41), text("X"), text("Y")};
    // The list holds six values, so resize just cuts it and never pads it with empty ones.
    args.resize(count);
    display::XWRISTR(pc, args);
    EXPECT_EQ(read_bytes(pc, 0xB800, 0, 4000), before) << count;
  }
}

TEST(Xwristr, StopsAtTheFirstZeroAndTakesLowBytes) {
  Machine pc{Profile::Vga};
  bios_mode(pc, 3);
  // The explicit length 4 keeps the zero and the C in the string; a plain literal would already
  // end after AB and test nothing. 258, 259 and 107h shrink to row 2, column 3 and attribute 07h.
  Values args{num(256 + 2), num(256 + 3), num(0), num(0x107), text(std::string("AB\0C", 4))};
  display::XWRISTR(pc, args);
  EXPECT_EQ(pc.memory().read8(0xB800, (2 * 80 + 3) * 2), 'A');
  EXPECT_EQ(pc.memory().read8(0xB800, (2 * 80 + 3) * 2 + 1), 0x07);
  EXPECT_EQ(pc.memory().read8(0xB800, (2 * 80 + 4) * 2), 'B');
  EXPECT_EQ(pc.memory().read8(0xB800, (2 * 80 + 5) * 2), ' ');
}

TEST(Xwristr, TheColumnWrapsAsAnEightBitValue) {
  Machine pc{Profile::Vga};
  bios_mode(pc, 3);
  Values args{num(3), num(255), num(0), num(0x1E), text("AB")};
  display::XWRISTR(pc, args);
  EXPECT_EQ(pc.memory().read8(0xB800, 3 * 160), 'B') << "column 255 + 1 is column 0";
  EXPECT_EQ(pc.memory().read8(0xB800, 3 * 160 + 1), 0x1E);
  EXPECT_EQ(pc.memory().read16(0x40, 0x50), 3 << 8) << "cursor on the last character";
}

TEST(Xwristr, DrawsInAGraphicsMode) {
  Machine pc{Profile::Vga};
  bios_mode(pc, 0x13);
  Values args{num(24), num(10), num(0), num(0x41), text("\xDB")};
  display::XWRISTR(pc, args);
  // A full block in colour 0x41 over the cell at pixel 80, line 192 (8 x 8 cells).
  EXPECT_EQ(pc.memory().read8(0xA000, 192 * 320 + 80), 0x41);
  // The opposite corner of the same 8 x 8 cell, at one byte a pixel; the next check, at pixel 88,
  // shows that the block ends there.
  EXPECT_EQ(pc.memory().read8(0xA000, 199 * 320 + 87), 0x41);
  EXPECT_EQ(pc.memory().read8(0xA000, 192 * 320 + 88), 0);
}

// gtest builds a new fixture for each test, so each starts with its own machine, already in
// Hercules graphics.
class HwristrTest : public ::testing::Test {
 protected:
  void SetUp() override { display::GRAPHMODE(pc, {}); }
  Machine pc{Profile::Hercules};
};

TEST_F(HwristrTest, TitleCellsAtLines192To199FromPixel80) {
  Values args{num(24), num(10), text("BILD")};
  display::HWRISTR(pc, args);
  // Without this, a ROM full of zeros would match a blank screen and the comparisons below would
  // prove nothing.
  EXPECT_NE(rom_pattern(pc, 'B'), std::vector<uint8_t>(8, 0)) << "the ROM holds a font";
  const std::string word = "BILD";
  for (size_t i = 0; i < word.size(); ++i) EXPECT_EQ(cell(pc, 24, 10 + int(i)), rom_pattern(pc, uint8_t(word[i]))) << i;
  EXPECT_EQ(cell(pc, 24, 14), std::vector<uint8_t>(8, 0));
  EXPECT_EQ(cell(pc, 23, 10), std::vector<uint8_t>(8, 0));
  EXPECT_EQ(cell(pc, 25, 10), std::vector<uint8_t>(8, 0));
}

TEST_F(HwristrTest, CellsReplaceThePicture) {
  // Lights the whole 32 KB page, so a writer that merely added its pixels to the picture would
  // fail.
  pc.memory().fill(0xB000, 0, 0xFF, 0x8000);
  Values args{num(0), num(0), text(" A")};
  display::HWRISTR(pc, args);
  EXPECT_EQ(cell(pc, 0, 0), std::vector<uint8_t>(8, 0)) << "a blank clears its cell";
  EXPECT_EQ(cell(pc, 0, 1), rom_pattern(pc, 'A')) << "dark where the pattern is";
}

TEST_F(HwristrTest, UpperCodesComeFromVector1F) {
  Values block{num(1), num(1), text("\xDB")};
  display::HWRISTR(pc, block);
  EXPECT_EQ(cell(pc, 1, 1), std::vector<uint8_t>(8, 0xFF)) << "the BIOS's upper table: a full block";
  // No table behind vector 1Fh: codes 128-255 draw blank cells.
  pc.memory().write_far(0, 0x7C, {0, 0});
  // Lit again so that a blank cell must really be drawn; skipping the character would leave FFh.
  pc.memory().fill(0xB000, 0, 0xFF, 0x8000);
  Values args{num(1), num(2), text("\x80\xFF")};
  display::HWRISTR(pc, args);
  EXPECT_EQ(cell(pc, 1, 2), std::vector<uint8_t>(8, 0));
  EXPECT_EQ(cell(pc, 1, 3), std::vector<uint8_t>(8, 0));

  platform::Scratch table(pc.data(), 128 * 8);
  auto bytes = table.bytes();
  // Code 128 is entry 0 of the table and reads 0 to 7; code 255 is entry 127 at offset 1016, whose
  // bytes, cut to eight bits, run from F8h to FFh.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i);
  pc.memory().write_far(0, 0x7C, table.ptr());
  display::HWRISTR(pc, args);
  EXPECT_EQ(cell(pc, 1, 2), ramp(8, 0));
  EXPECT_EQ(cell(pc, 1, 3), ramp(8, uint8_t(127 * 8)));
}

TEST_F(HwristrTest, OnlyWithExactlyThreeArgumentsAndInGraphics) {
  for (size_t count : {0, 2, 4}) {
    Values args{num(0), num(0), text("X"), text("Y")};
    args.resize(count);
    display::HWRISTR(pc, args);
    EXPECT_EQ(cell(pc, 0, 0), std::vector<uint8_t>(8, 0)) << count;
  }
  display::TEXTMODE(pc, {});
  auto before = read_bytes(pc, 0xB000, 0, 0x8000);
  // The argument count is right this time, so the text mode alone must keep the call from writing.
  Values args{num(0), num(0), text("XYZ")};
  display::HWRISTR(pc, args);
  EXPECT_EQ(read_bytes(pc, 0xB000, 0, 0x8000), before);
}

TEST_F(HwristrTest, RowsModulo256AndOffsetsInsideTheCard) {
  Values wrapped{num(256 + 3), num(5), text("Q")};
  display::HWRISTR(pc, wrapped);
  EXPECT_EQ(cell(pc, 3, 5), rom_pattern(pc, 'Q'));

  // Far outside the page: the bytes land inside the card's 64 KB and nowhere else.
  Machine fresh{Profile::Hercules};
  display::GRAPHMODE(fresh, {});
  // Copies of the segments on both sides of B000h, to compare after the stray writes.
  auto below = read_bytes(fresh, 0xA000, 0, 0xFFFF);
  auto above = read_bytes(fresh, 0xC000, 0, 0xFFFF);
  for (auto [row, column] :
       {std::pair{255.0, 32767.0}, std::pair{-1.0, -1.0}, std::pair{43.0, 89.0}, std::pair{200.0, 65000.0}}) {
    // Three characters, so that a start at column 89, the last of a line, also runs past the
    // line's end.
    Values args{num(row), num(column), text("MMM")};
    display::HWRISTR(fresh, args);
  }
  EXPECT_EQ(read_bytes(fresh, 0xA000, 0, 0xFFFF), below);
  EXPECT_EQ(read_bytes(fresh, 0xC000, 0, 0xFFFF), above);
  // Row 43, column 89: the first four lines of the cell are lines 344-347 of the page.
  auto block = rom_pattern(fresh, 'M');
  for (int k = 0; k < 4; ++k) EXPECT_EQ(hercules_byte(fresh, 344 + k, 89), block[size_t(k)]);
}

}  // namespace
