// The video BIOS as programs call it: INT 10h through registers, results in the BIOS data area,
// video memory, the adapter's registers (read back through its ports) and the monitor's picture.
#include "platform/bios/video_bios.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>
#include <vector>

#include "platform/adapters/fonts/fonts.h"
#include "platform/bios/bios_data.h"
#include "platform/machine.h"
#include "support/temp_dir.h"

namespace platform {
namespace {

namespace bd = bios_data;

// Registers without a parameter keep the defaults of Regs. Calls that need ES, BP or DI build
// their own Regs instead. The returned copy holds whatever the BIOS changed, so a test can also
// check that a register came back untouched.
Regs int10(Machine& pc, uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
  Regs r;
  r.ax = ax;
  r.bx = bx;
  r.cx = cx;
  r.dx = dx;
  pc.int10(r);
  return r;
}

// The mode travels as the whole AX, which makes AH 0, the mode-set function. Bit 7 of the mode
// passes through as well: 0x93 sets mode 13h and asks for video memory to be kept.
void set_mode(Machine& pc, uint8_t mode) { int10(pc, mode); }
uint8_t bda8(Machine& pc, uint16_t off) { return pc.memory().read8(bd::kSegment, off); }
uint16_t bda16(Machine& pc, uint16_t off) { return pc.memory().read16(bd::kSegment, off); }

// 02h first places the cursor of the page, because 09h writes at the cursor and has no position of
// its own. 09h does not move it, so the cursor stays on the first cell written. Row 24, column 10
// travels as DX = 0x180A. In graphics modes attr is the pixel colour, and its bit 7 asks for XOR
// in the planar and CGA modes.
void put_char(Machine& pc, uint8_t page, uint8_t row, uint8_t column, uint8_t code, uint8_t attr, uint16_t count = 1) {
  int10(pc, 0x0200, uint16_t(page << 8), 0, uint16_t(row << 8 | column));
  int10(pc, uint16_t(0x0900 | code), uint16_t(page << 8 | attr), count);
}

// The index sits in BL, so BH goes in as 0 and a call that is not answered reads as 0. A test that
// must tell the two apart passes its own BH.
uint8_t palette_register(Machine& pc, uint8_t index) { return int10(pc, 0x1007, index).bh; }

// Asks for 256 entries from entry 0, three bytes each in the order red, green, blue, so entry e
// starts at e * 3. The buffer at 0800:0000 is shared with write_dac_block and is overwritten.
std::vector<uint8_t> read_dac_block(Machine& pc) {
  Regs r;
  r.ax = 0x1017;
  r.bx = 0;
  r.cx = 256;
  r.es = 0x0800;
  r.dx = 0;
  pc.int10(r);
  std::vector<uint8_t> levels(768);
  pc.memory().read(0x0800, 0, levels);
  return levels;
}

// The entry count comes from the size, so levels must hold whole triples: 768 bytes are 256
// entries, 6 bytes are two. The first entry goes in BX, and first plus count may pass 255.
void write_dac_block(Machine& pc, const std::vector<uint8_t>& levels, uint16_t first = 0) {
  pc.memory().write(0x0800, 0, levels);
  Regs r;
  r.ax = 0x1012;
  r.bx = first;
  r.cx = uint16_t(levels.size() / 3);
  r.es = 0x0800;
  r.dx = 0;
  pc.int10(r);
}

// Port 3CEh selects the register and 3CFh reads it, in that order. The selected index stays behind
// in the adapter. The tests use this on a VGA, since an EGA cannot read these registers back.
uint8_t graphics_register(Machine& pc, uint8_t index) {
  pc.out(0x3CE, index);
  return pc.in(0x3CF);
}

// The cell of a graphics character, as colour numbers of the screen.
std::vector<uint8_t> cell_pixels(Machine& pc, uint16_t x0, uint16_t y0, int height) {
  // Pixels are read one by one with 0Dh, left to right and then down, so the result has 8 * height
  // entries and compares directly with glyph_pixels.
  std::vector<uint8_t> px;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < 8; ++x) px.push_back(int10(pc, 0x0D00, 0, uint16_t(x0 + x), uint16_t(y0 + y)).al);
  return px;
}

// The font holds height bytes per code, and bit 7 is the leftmost pixel. With 16 lines, 'B' (0x42)
// starts at byte 66 * 16 = 1056. Clear bits become colour 0, so this describes a glyph drawn on an
// empty background.
std::vector<uint8_t> glyph_pixels(std::span<const uint8_t> font, int height, uint8_t code, uint8_t fg) {
  std::vector<uint8_t> px;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < 8; ++x) px.push_back((font[code * height + y] & (0x80 >> x)) ? fg : 0);
  return px;
}

// ---- power-on and mode set ----

TEST(VideoBiosPowerOn, StartModeAndDataArea) {
  struct Case {
    Profile profile;
    uint8_t mode;
    // The port base of the CRT controller: 3D4h for colour modes, 3B4h for monochrome mode 7.
    uint16_t crtc;
    uint8_t char_height;  // 0: no EGA BIOS variables
  };
  for (const Case& c :
       {Case{Profile::Svga, 3, 0x3D4, 16}, Case{Profile::Vga, 3, 0x3D4, 16}, Case{Profile::Ega, 3, 0x3D4, 14},
        Case{Profile::Cga, 3, 0x3D4, 0}, Case{Profile::Hercules, 7, 0x3B4, 0}}) {
    SCOPED_TRACE(profile_name(c.profile));
    Machine pc{c.profile};
    EXPECT_EQ(bda8(pc, bd::kVideoMode), c.mode);
    EXPECT_EQ(bda16(pc, bd::kColumns), 80);
    // A page of 80 x 25 cells takes 4000 bytes, which the BIOS rounds up to 4096.
    EXPECT_EQ(bda16(pc, bd::kPageSize), 0x1000);
    EXPECT_EQ(bda16(pc, bd::kCrtcPort), c.crtc);
    EXPECT_EQ(bda8(pc, bd::kCgaColourSelect), 0x30);
    // The field is read as a word, so the two profiles with height 0 must leave both of its bytes
    // at zero.
    EXPECT_EQ(bda16(pc, bd::kCharHeight), c.char_height);
    if (c.char_height) { EXPECT_EQ(bda8(pc, bd::kRowsMinusOne), 24); }
    uint16_t text_segment = c.mode == 7 ? 0xB000 : 0xB800;
    // 0x0720 is a space with attribute 7, low byte first in memory. Offset 3998 below is the last
    // cell, (80 * 25 - 1) * 2, so the two checks span the whole page.
    EXPECT_EQ(pc.memory().read16(text_segment, 0), 0x0720);
    EXPECT_EQ(pc.memory().read16(text_segment, 3998), 0x0720);
    // The save pointer table (and its dynamic save area) belongs to the EGA and later BIOSes.
    FarPtr table = pc.memory().read_far(bd::kSegment, bd::kSavePointer);
    // The pointer must be null on exactly those profiles whose case gives no character height.
    EXPECT_EQ(table.is_null(), c.char_height == 0);
    EXPECT_EQ(pc.memory().read8(bd::kPrintStatusSegment, 0), 0);
  }
}

TEST(VideoBiosPowerOn, RomPatternsAndVectors) {
  Machine pc{Profile::Vga};
  // The font has 256 codes of 8 bytes. Codes 0-127 sit at a fixed ROM address, while codes
  // 128-255, from byte 1024 on, are reached through vector 1Fh.
  auto font = fonts::cp437_8x8();
  std::vector<uint8_t> low(1024), high(1024);
  pc.memory().read(bd::kRomFontSegment, bd::kRomFontOffset, low);
  EXPECT_TRUE(std::equal(low.begin(), low.end(), font.begin()));
  // An interrupt vector is a far pointer of four bytes in segment 0, so number 1Fh lies at 0x7C.
  FarPtr v1f = pc.memory().read_far(0, 0x1F * 4);
  // Stops the test here, since the next read follows this pointer.
  ASSERT_FALSE(v1f.is_null());
  pc.memory().read(v1f.seg, v1f.off, high);
  EXPECT_TRUE(std::equal(high.begin(), high.end(), font.begin() + 1024));
  // ROM: a program cannot overwrite the patterns.
  pc.memory().write8(bd::kRomFontSegment, bd::kRomFontOffset + 8 * 'A', 0x5A);
  EXPECT_EQ(pc.memory().read8(bd::kRomFontSegment, bd::kRomFontOffset + 8 * 'A'), font[8 * 'A']);
  // Mode 3 on a VGA: vector 43h points at the 8x16 patterns, 11h/30h tells where they are.
  Regs r = int10(pc, 0x1130, 0x0600);
  // CX is the character height and DL the last row, so 25 rows give 24. The patterns themselves
  // are at ES:BP, 16 bytes per code.
  EXPECT_EQ(r.cx, 16);
  EXPECT_EQ(r.dl, 24);
  std::vector<uint8_t> a(16);
  pc.memory().read(r.es, uint16_t(r.bp + 16 * 'A'), a);
  EXPECT_TRUE(std::equal(a.begin(), a.end(), fonts::cp437_8x16().begin() + 16 * 'A'));
}

// Programs look for a mouse driver by testing vector 33h, at 0000:00CC, for null. The vector may
// therefore be set only when the machine is built with the driver option.
TEST(VideoBiosPowerOn, MouseVectorOnlyWithADriver) {
  Machine plain{Profile::Vga};
  EXPECT_TRUE(plain.memory().read_far(0, 0x33 * 4).is_null());
  MachineOptions o;
  o.profile = Profile::Vga;
  o.mouse_driver = true;
  Machine with_mouse{o};
  EXPECT_FALSE(with_mouse.memory().read_far(0, 0x33 * 4).is_null());
}

TEST(VideoBiosModeSet, SupportedModesPerProfile) {
  struct Case {
    Profile profile;
    uint8_t mode;
    bool supported;
    // The columns expected after the attempt. For a refused mode these are the 80 columns of the
    // power-on mode, which must survive.
    uint8_t columns;
  };
  const Case cases[] = {
      {Profile::Vga, 0x12, true, 80},       {Profile::Vga, 0x13, true, 40},      {Profile::Vga, 0x01, true, 40},
      {Profile::Vga, 0x07, true, 80},       {Profile::Vga, 0x14, false, 80},     {Profile::Svga, 0x11, true, 80},
      {Profile::Ega, 0x10, true, 80},       {Profile::Ega, 0x0D, true, 40},      {Profile::Ega, 0x12, false, 80},
      {Profile::Ega, 0x13, false, 80},      {Profile::Cga, 0x04, true, 40},      {Profile::Cga, 0x06, true, 80},
      {Profile::Cga, 0x0D, false, 80},      {Profile::Cga, 0x07, false, 80},     {Profile::Hercules, 0x03, false, 80},
      {Profile::Hercules, 0x04, false, 80}, {Profile::Hercules, 0x07, true, 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << profile_name(c.profile) << " mode " << int(c.mode));
    Machine pc{c.profile};
    // Taken before the attempt, because a refused mode must leave the power-on mode in the data
    // area: 3, or 7 on a Hercules.
    uint8_t before = bda8(pc, bd::kVideoMode);
    pc.memory().write16(0xB800, 0, 0x1E41);  // a character the mode set would clear
    set_mode(pc, c.mode);
    EXPECT_EQ(bda8(pc, bd::kVideoMode), c.supported ? c.mode : before);
    EXPECT_EQ(bda16(pc, bd::kColumns), c.columns);
    // 0Fh must agree with the data area: mode in AL, columns in AH, active page in BH.
    Regs r = int10(pc, 0x0F00);
    EXPECT_EQ(r.al, bda8(pc, bd::kVideoMode));
    EXPECT_EQ(r.ah, c.columns);
    EXPECT_EQ(r.bh, 0);
    // A refused mode set may not clear the screen. The Hercules is left out because its text page
    // lies at B000, not at B800.
    if (!c.supported && c.profile != Profile::Hercules) { EXPECT_EQ(pc.memory().read16(0xB800, 0), 0x1E41); }
  }
}

TEST(VideoBiosModeSet, BitSevenKeepsVideoMemory) {
  Machine pc{Profile::Vga};
  set_mode(pc, 0x13);
  pc.memory().write8(0xA000, 1234, 0x77);
  // 0x93 is mode 13h with bit 7 set. The data area still stores the plain 0x13, while 0Fh reports
  // the bit.
  set_mode(pc, 0x93);
  EXPECT_EQ(bda8(pc, bd::kVideoMode), 0x13);
  EXPECT_EQ(pc.memory().read8(0xA000, 1234), 0x77);
  // An EGA/VGA BIOS reports the kept memory in bit 7 of the mode, as the last set asked.
  EXPECT_EQ(int10(pc, 0x0F00).al, 0x93);
  set_mode(pc, 0x13);
  EXPECT_EQ(pc.memory().read8(0xA000, 1234), 0);
  EXPECT_EQ(int10(pc, 0x0F00).al, 0x13);
}

TEST(VideoBiosModeSet, PlanarModeClearsAllFourPlanes) {
  Machine pc{Profile::Ega};
  set_mode(pc, 0x10);
  // Sequencer register 2 is the map mask. With 0x0F one write reaches all four planes, so the fill
  // below dirties each of them.
  pc.out(0x3C4, 2);
  pc.out(0x3C5, 0x0F);
  // 640 x 350 pixels at eight per byte are 80 * 350 = 28000 bytes in each plane.
  pc.memory().fill(0xA000, 0, 0xFF, 28000);
  set_mode(pc, 0x10);
  for (uint8_t plane = 0; plane < 4; ++plane) {
    // Graphics controller register 4 picks the plane that CPU reads come from. Without it the loop
    // would look at one plane four times. Offset 27999 is the last visible byte.
    pc.out(0x3CE, 4);
    pc.out(0x3CF, plane);
    EXPECT_EQ(pc.memory().read8(0xA000, 27999), 0) << int(plane);
  }
  // The whole screen shows colour 0.
  Frame f = pc.scanout();
  // The bottom right pixel, the one a clear that stops short would miss.
  EXPECT_EQ(f.at(639, 349), Rgb{});
}

TEST(VideoBiosModeSet, HerculesIsAlwaysModeSeven) {
  Machine pc{Profile::Hercules};
  EXPECT_EQ(int10(pc, 0x0F00).al, 7);
  // A program switching the card to graphics itself leaves the BIOS data area at mode 7.
  pc.out(0x3BF, 0x03);
  // The card accepts the graphics bit of 3B8h only after 3BFh has allowed it, so the order of the
  // two writes matters. Neither goes through the BIOS, which is why 0Fh still answers 7.
  pc.out(0x3B8, 0x2A);
  EXPECT_EQ(int10(pc, 0x0F00).al, 7);
}

TEST(VideoBiosModeSet, CgaColourSelect) {
  Machine pc{Profile::Cga};
  set_mode(pc, 0x06);
  EXPECT_EQ(bda8(pc, bd::kCgaColourSelect), 0x3F);
  set_mode(pc, 0x04);
  EXPECT_EQ(bda8(pc, bd::kCgaColourSelect), 0x30);
  // BH = 1 selects the palette, kept in bit 5 of the colour select value: 0x30 loses that bit and
  // becomes 0x10.
  int10(pc, 0x0B00, 0x0100);  // palette 0
  EXPECT_EQ(bda8(pc, bd::kCgaColourSelect), 0x10);
  // BH = 0 replaces the low five bits, intensity included: 0x10 becomes 0x01. To keep the
  // intensity a program has to pass bit 4 itself.
  int10(pc, 0x0B00, 0x0001);  // background blue
  EXPECT_EQ(bda8(pc, bd::kCgaColourSelect), 0x01);
  // Colour 0 is the background, so an empty screen shows it.
  EXPECT_EQ(pc.scanout().at(0, 0), (Rgb{0, 0, 0xAA}));
}

TEST(VideoBiosModeSet, EgaAndVgaPlayTheCgaPaletteInModeFour) {
  for (Profile p : {Profile::Vga, Profile::Ega}) {
    SCOPED_TRACE(profile_name(p));
    Machine pc{p};
    set_mode(pc, 0x04);
    // Code 0xDB is a full block, so column c becomes solid colour c and its first pixel, at x = 8
    // * c, is enough to sample. Column 0 stays empty and shows the background.
    for (uint8_t c = 1; c <= 3; ++c) put_char(pc, 0, 0, c, 0xDB, c);
    int10(pc, 0x0B00, 0x0100);  // palette 0 at high intensity: light green, light red, yellow
    int10(pc, 0x0B00, 0x0011);  // background blue; bit 4 keeps the high intensity
    Frame f = pc.scanout();
    EXPECT_EQ(f.at(0, 0), (Rgb{0x00, 0x00, 0xAA}));
    EXPECT_EQ(f.at(8, 0), (Rgb{0x55, 0xFF, 0x55}));
    EXPECT_EQ(f.at(16, 0), (Rgb{0xFF, 0x55, 0x55}));
    EXPECT_EQ(f.at(24, 0), (Rgb{0xFF, 0xFF, 0x55}));
    // 0x30 becomes 0x10 with palette 0, and the background call then replaces the low five bits
    // with 0x11.
    EXPECT_EQ(bda8(pc, bd::kCgaColourSelect), 0x11);
  }
}

TEST(VideoBiosFont, RomFontLoadFitsTheTextScreen) {
  Machine pc{Profile::Vga};
  int10(pc, 0x1112);  // 8x8 patterns: 50 rows of 400 lines
  EXPECT_EQ(bda8(pc, bd::kRowsMinusOne), 49);
  EXPECT_EQ(bda16(pc, bd::kCharHeight), 8);
  // CX and DL follow the font just loaded: 8 lines per character, and 400 / 8 = 50 rows, so the
  // last row is 49.
  Regs r = int10(pc, 0x1130, 0x0300);
  EXPECT_EQ(r.cx, 8);
  EXPECT_EQ(r.dl, 49);
  // The glyph of 'A' in plane 2, where the adapter draws text from.
  put_char(pc, 0, 0, 0, 0xDB, 0x0F);
  Frame f = pc.scanout();
  EXPECT_EQ(f.at(0, 7), (Rgb{0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(f.at(0, 8), Rgb{});  // the next row of cells begins at line 8
  // Nothing harmful on a CGA, which has no character generator functions.
  Machine cga{Profile::Cga};
  // The call must change nothing here: the blank cell stays, and CX comes back as the 0 it went in
  // with.
  int10(cga, 0x1112);
  EXPECT_EQ(cga.memory().read16(0xB800, 0), 0x0720);
  EXPECT_EQ(int10(cga, 0x1130, 0x0300).cx, 0);
}

// ---- palette registers and DAC ----

TEST(VideoBiosPalette, DefaultsAfterModeSet) {
  // Register 6 holds 0x14 rather than 0x06, which turns dark yellow into brown. The bright colours
  // start at 0x38, the value with the three low-intensity bits set.
  const std::array<uint8_t, 16> ega{0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                    0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
  Machine pc{Profile::Vga};
  set_mode(pc, 0x12);
  for (uint8_t i = 0; i < 16; ++i) EXPECT_EQ(palette_register(pc, i), ega[i]) << int(i);
  // BH goes in as 0xFF, so the 0 that comes back proves the overscan register was really read.
  EXPECT_EQ(int10(pc, 0x1008, 0xFF00).bh, 0);  // overscan
  std::vector<uint8_t> dac = read_dac_block(pc);
  // DAC entry v shows EGA value v: rgbRGB at levels 0, 21, 42, 63.
  struct Entry {
    uint8_t v, r, g, b;
  };
  // In 0x14 (010100) bit 4 is the weak green and bit 2 the strong red, which gives 42, 21, 0. In
  // 0x24 both red bits are set, and 21 + 42 = 63.
  for (Entry e : {Entry{0x00, 0, 0, 0}, Entry{0x14, 42, 21, 0}, Entry{0x38, 21, 21, 21}, Entry{0x3F, 63, 63, 63},
                  Entry{0x01, 0, 0, 42}, Entry{0x24, 63, 0, 0}}) {
    EXPECT_EQ(dac[e.v * 3 + 0], e.r) << int(e.v);
    EXPECT_EQ(dac[e.v * 3 + 1], e.g) << int(e.v);
    EXPECT_EQ(dac[e.v * 3 + 2], e.b) << int(e.v);
  }
  // The 16 colours as the monitor shows them.
  int10(pc, 0x0C06, 0, 10, 10);
  int10(pc, 0x0C08, 0, 11, 10);
  EXPECT_EQ(pc.scanout().at(10, 10), (Rgb{0xAA, 0x55, 0x00}));
  EXPECT_EQ(pc.scanout().at(11, 10), (Rgb{0x55, 0x55, 0x55}));

  set_mode(pc, 0x13);
  // In the 256-colour mode the registers must map each number to itself, because the colours come
  // straight from the DAC entries.
  for (uint8_t i = 0; i < 16; ++i) EXPECT_EQ(palette_register(pc, i), i) << int(i);
  dac = read_dac_block(pc);
  // Red, green, blue triples for entries 0-15. Entry 6 is 42, 21, 0: the brown of the text colours
  // again, here stored directly.
  const std::vector<uint8_t> first16{0,  0,  0,  0,  0,  42, 0,  42, 0,  0,  42, 42, 42, 0,  0,  42,
                                     0,  42, 42, 21, 0,  42, 42, 42, 21, 21, 21, 21, 21, 63, 21, 63,
                                     21, 21, 63, 63, 63, 21, 21, 63, 21, 63, 63, 63, 21, 63, 63, 63};
  EXPECT_TRUE(std::equal(first16.begin(), first16.end(), dac.begin()));
  EXPECT_EQ(dac[16 * 3], 0);   // grey ramp from black...
  EXPECT_EQ(dac[31 * 3], 63);  // ...to white
  EXPECT_EQ(dac[31 * 3 + 1], 63);
  // Entries 32-36, the start of the colour circle: red climbs from 0 to 63 while blue stays at 63,
  // so it runs from blue to magenta.
  const std::vector<uint8_t> hues{0, 0, 63, 16, 0, 63, 31, 0, 63, 47, 0, 63, 63, 0, 63};
  EXPECT_TRUE(std::equal(hues.begin(), hues.end(), dac.begin() + 32 * 3));
  EXPECT_EQ(dac[44 * 3 + 0], 63);  // yellow
  EXPECT_EQ(dac[44 * 3 + 1], 63);
  EXPECT_EQ(dac[44 * 3 + 2], 0);
  // The first three circles have 24 hues each, so the darker group begins at 32 + 3 * 24 = 104.
  // Its blue peaks at 28 instead of 63.
  EXPECT_EQ(dac[104 * 3 + 2], 28);  // the darker circle
  // Three groups of 72 entries after entry 32 end at 248. The last eight entries are black.
  EXPECT_TRUE(std::all_of(dac.begin() + 248 * 3, dac.end(), [](uint8_t v) { return v == 0; }));
}

TEST(VideoBiosPalette, DacBlockRoundTripAndSingleEntries) {
  Machine pc{Profile::Vga};
  set_mode(pc, 0x13);
  std::vector<uint8_t> levels(768);
  // The DAC keeps six bits per level, so the values stay below 64. Otherwise they could not come
  // back equal. Neighbouring levels differ, so swapped channels would show.
  for (size_t i = 0; i < levels.size(); ++i) levels[i] = uint8_t((i * 7 + 3) % 64);
  write_dac_block(pc, levels);
  EXPECT_EQ(read_dac_block(pc), levels);
  // One register: 1010h sets DH, CH, CL; 1015h reads them back.
  int10(pc, 0x1010, 200, uint16_t(11 << 8 | 12), uint16_t(10 << 8));
  Regs r = int10(pc, 0x1015, 200);
  EXPECT_EQ(r.dh, 10);
  EXPECT_EQ(r.ch, 11);
  EXPECT_EQ(r.cl, 12);
  // A block that runs past entry 255 goes on at entry 0, as the DAC's index does.
  write_dac_block(pc, std::vector<uint8_t>(6, 33), 255);
  std::vector<uint8_t> after = read_dac_block(pc);
  EXPECT_EQ(after[255 * 3], 33);
  EXPECT_EQ(after[0], 33);
  EXPECT_EQ(after[3], levels[3]);
  // The monitor shows the levels.
  pc.memory().write8(0xA000, 0, 200);
  EXPECT_EQ(pc.scanout().at(0, 0), (Rgb{dac_to_8bit(10), dac_to_8bit(11), dac_to_8bit(12)}));
}

TEST(VideoBiosPalette, SumToGreyWeights) {
  Machine pc{Profile::Vga};
  set_mode(pc, 0x13);
  // Seven triples fill entries 100-106, but only six are summed below. The last one, 5, 6, 7, is
  // there to show that the count is respected.
  std::vector<uint8_t> levels{63, 0, 0, 0, 63, 0, 0, 0, 63, 10, 20, 30, 63, 63, 63, 1, 1, 0, 5, 6, 7};
  write_dac_block(pc, levels, 100);
  Regs r;
  r.ax = 0x101B;
  r.bx = 100;
  r.cx = 6;
  pc.int10(r);
  std::vector<uint8_t> dac = read_dac_block(pc);
  // (30 r + 59 g + 11 b + 50) / 100
  const uint8_t want[6] = {19, 37, 7, 18, 63, 1};
  for (int i = 0; i < 6; ++i) {
    uint16_t e = uint16_t(100 + i);
    EXPECT_EQ(dac[e * 3 + 0], want[i]) << i;
    EXPECT_EQ(dac[e * 3 + 1], want[i]) << i;
    EXPECT_EQ(dac[e * 3 + 2], want[i]) << i;
  }
  // Only the six entries asked for.
  EXPECT_EQ(dac[106 * 3], 5);
  EXPECT_EQ(dac[106 * 3 + 2], 7);
}

TEST(VideoBiosPalette, EgaCannotReadBackButKeepsTheDynamicSaveArea) {
  Machine pc{Profile::Ega};
  set_mode(pc, 0x10);
  int10(pc, 0x1000, uint16_t(0x2A << 8 | 5));
  // The 0x99 in BH is a marker: it comes back because this BIOS does not answer 1007h.
  EXPECT_EQ(int10(pc, 0x1007, 0x9905).bh, 0x99);    // BH unchanged
  EXPECT_EQ(int10(pc, 0x1017, 0, 256).ax, 0x1017);  // no DAC functions
  FarPtr table = pc.memory().read_far(bd::kSegment, bd::kSavePointer);
  // The second far pointer of the save pointer table, four bytes in, leads to the dynamic save
  // area. That area holds palette registers 0-15 in order, then the overscan in byte 16.
  FarPtr area = pc.memory().read_far(table.seg, uint16_t(table.off + 4));
  ASSERT_FALSE(area.is_null());
  EXPECT_EQ(pc.memory().read8(area.seg, uint16_t(area.off + 5)), 0x2A);
  // Register 6 was not set above and keeps its default, so only the byte asked for has changed.
  EXPECT_EQ(pc.memory().read8(area.seg, uint16_t(area.off + 6)), 0x14);
  int10(pc, 0x1001, 0x0700);
  EXPECT_EQ(pc.memory().read8(area.seg, uint16_t(area.off + 16)), 0x07);
  // The register really changed: colour 5 shows EGA value 0x2A.
  int10(pc, 0x0C05, 0, 0, 0);
  // 0x2A is 101010: weak red, weak blue and strong green, hence 55, AA, 55.
  EXPECT_EQ(pc.scanout().at(0, 0), (Rgb{0x55, 0xAA, 0x55}));
  // A mode set puts the defaults back, in the registers and in the save area.
  set_mode(pc, 0x10);
  // The save area pointer was read before this mode set and is used again, so the area must not
  // move.
  EXPECT_EQ(pc.memory().read8(area.seg, uint16_t(area.off + 5)), 0x05);
}

TEST(VideoBiosPalette, AllRegistersAtOnce) {
  Machine pc{Profile::Vga};
  set_mode(pc, 0x12);
  std::array<uint8_t, 17> values;
  // Sixteen palette registers and the overscan, running from 63 down to 47. The values differ from
  // each other and fit in six bits.
  for (uint8_t i = 0; i < 17; ++i) values[i] = uint8_t(63 - i);
  pc.memory().write(0x0800, 0x100, values);
  Regs r;
  r.ax = 0x1002;
  r.es = 0x0800;
  r.dx = 0x100;
  pc.int10(r);
  r = Regs{};
  r.ax = 0x1009;
  r.es = 0x0800;
  // Reading back to another address keeps the result apart from the input. A call that did nothing
  // could not pass.
  r.dx = 0x200;
  pc.int10(r);
  std::array<uint8_t, 17> back;
  pc.memory().read(0x0800, 0x200, back);
  EXPECT_EQ(back, values);
}

TEST(VideoBiosPalette, BlinkOrIntensity) {
  auto mode_control = [](Machine& pc) {
    // Reading 3DAh makes the next write to 3C0h count as an index. The second read, before the
    // return, leaves the port in that state for whoever writes next.
    pc.in(0x3DA);
    // Bit 5 of the index keeps the picture on. Writing a plain 0x10 would blank the screen, and
    // the scanout later in this test needs it.
    pc.out(0x3C0, 0x30);  // register 0x10, video kept on
    uint8_t v = pc.in(0x3C1);
    pc.in(0x3DA);
    return v;
  };
  Machine pc{Profile::Vga};
  EXPECT_TRUE(mode_control(pc) & 0x08);
  int10(pc, 0x1003, 0x0000);  // bright backgrounds
  EXPECT_FALSE(mode_control(pc) & 0x08);
  // Bit 5 of the mode byte in the data area must follow the adapter's blink bit, so both places
  // are checked after each call.
  EXPECT_FALSE(bda8(pc, bd::kModeControl) & 0x20);
  put_char(pc, 0, 0, 0, ' ', 0xC0);  // background 12 with bit 7: light red, not blinking red
  EXPECT_EQ(pc.scanout().at(0, 0), (Rgb{0xFF, 0x55, 0x55}));
  int10(pc, 0x1003, 0x0001);
  EXPECT_TRUE(mode_control(pc) & 0x08);
  EXPECT_TRUE(bda8(pc, bd::kModeControl) & 0x20);
}

// ---- identification ----

TEST(VideoBiosIdentity, DisplayCombinationAndStateOnlyOnAVga) {
  for (Profile p : {Profile::Svga, Profile::Vga, Profile::Ega, Profile::Cga, Profile::Hercules}) {
    SCOPED_TRACE(profile_name(p));
    Machine pc{p};
    bool vga = p == Profile::Svga || p == Profile::Vga;
    // A BIOS that knows the call answers with its own function number in AL. The others leave AL
    // at the 0 it was called with, and BX at 0.
    Regs r = int10(pc, 0x1A00);
    EXPECT_EQ(r.al, vga ? 0x1A : 0x00);
    EXPECT_EQ(r.bx, vga ? 0x0008 : 0x0000);
    // The fill value shows whether the 64-byte block was written: on the older adapters it must
    // still be there.
    pc.memory().fill(0x0800, 0, 0xEE, 64);
    Regs s;
    s.ax = 0x1B00;
    s.es = 0x0800;
    s.di = 0;
    pc.int10(s);
    EXPECT_EQ(s.al, vga ? 0x1B : 0x00);
    std::array<uint8_t, 64> block;
    pc.memory().read(0x0800, 0, block);
    if (vga) {
      EXPECT_EQ(block[0x04], 3);   // mode
      EXPECT_EQ(block[0x05], 80);  // columns
      EXPECT_EQ(block[0x22], 25);  // rows
      EXPECT_EQ(block[0x23], 16);  // character height
      // The block starts with a far pointer, offset first and then segment, to the table of what
      // the BIOS supports.
      FarPtr stat{uint16_t(block[2] | block[3] << 8), uint16_t(block[0] | block[1] << 8)};
      EXPECT_EQ(pc.memory().read8(stat.seg, stat.off), 0xFF);  // modes 0-7 supported
    } else {
      EXPECT_EQ(block[0], 0xEE);
    }
    Regs e = int10(pc, 0x1200, 0x0010);
    bool ega_bios = vga || p == Profile::Ega;
    // BL goes in as 0x10, the subfunction, and returns the memory size code. If it comes back as
    // 0x10, there is no EGA BIOS, which is how programs detect one.
    EXPECT_EQ(e.bl, ega_bios ? 0x03 : 0x10);
  }
}

TEST(VideoBiosIdentity, RegisterInterfaceOnlyWithTheMouseDriver) {
  for (bool mouse : {false, true}) {
    for (Profile p : {Profile::Vga, Profile::Ega}) {
      SCOPED_TRACE(::testing::Message() << profile_name(p) << " mouse " << mouse);
      MachineOptions o;
      o.profile = p;
      o.mouse_driver = mouse;
      Machine pc{o};
      set_mode(pc, 0x10);
      // Register 3 gets a value other than its default, so the result has to come from the actual
      // setting.
      int10(pc, 0x1000, uint16_t(0x21 << 8 | 3));
      pc.memory().fill(0x0800, 0, 0, 17);
      pc.in(0x3DA);
      Regs r;
      // Function F2h reads a range of registers: CH is the first, CL the number, DX the register
      // group and ES:BX the buffer.
      r.ah = 0xF2;
      r.ch = 0;
      r.cl = 16;
      r.dx = 0x18;
      r.es = 0x0800;
      r.bx = 0;
      pc.int10(r);
      std::array<uint8_t, 17> got;
      pc.memory().read(0x0800, 0, got);
      const std::array<uint8_t, 17> want{0x00, 0x01, 0x02, 0x21, 0x04, 0x05, 0x14, 0x07, 0x38,
                                         0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x00};
      // Sixteen registers are asked for, so the seventeenth byte stays 0. Without the driver the
      // whole buffer keeps its zeros.
      EXPECT_EQ(got, (mouse ? want : std::array<uint8_t, 17>{}));
    }
  }
}

// ---- characters ----

TEST(VideoBiosText, WriteCharacterLeavesTheCursor) {
  Machine pc{Profile::Vga};
  put_char(pc, 0, 24, 10, 'B', 0x41, 3);
  // Row 24, column 10 is cell 1930, at byte 3860. In the word 0x4142 the attribute 0x41 is the
  // high byte and 'B' the low one.
  uint16_t at = (24 * 80 + 10) * 2;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(pc.memory().read16(0xB800, uint16_t(at + 2 * i)), 0x4142) << i;
  EXPECT_EQ(pc.memory().read16(0xB800, uint16_t(at + 6)), 0x0720);
  // The count of 3 must not move the cursor: it still stands on the first of the three cells.
  Regs r = int10(pc, 0x0300);
  EXPECT_EQ(r.dh, 24);
  EXPECT_EQ(r.dl, 10);
  // Page 1 keeps its own cursor and its own memory, 4 KB on.
  put_char(pc, 1, 0, 0, 'Z', 0x1F);
  EXPECT_EQ(pc.memory().read16(0xB800, 0x1000), 0x1F5A);
  EXPECT_EQ(pc.memory().read16(0xB800, 0), 0x0720);
  // 0Ah writes the character alone; 08h reads both back.
  int10(pc, 0x0200, 0, 0, 0x1804);
  // In text mode 0Ah ignores BL, so the cell keeps attribute 7 and the 0x77 must not appear. 08h
  // then returns AX = 0x0751, attribute and 'Q'.
  int10(pc, 0x0A00 | 'Q', 0x0077, 1);
  EXPECT_EQ(int10(pc, 0x0800).ax, 0x0751);
}

TEST(VideoBiosText, ScrollClearsARow) {
  Machine pc{Profile::Ega};
  put_char(pc, 0, 0, 0, 'X', 0x1E, 80);
  put_char(pc, 0, 1, 0, 'Y', 0x1E, 80);
  // AL = 0 clears the window instead of moving it. CX is the top left and DX the bottom right,
  // both inclusive, and BH is the attribute of the new blanks.
  int10(pc, 0x0600, 0x0700, 0x0005, 0x004F);  // clear row 0 from column 5
  // Byte 8 is column 4, just outside the window, and byte 10 is column 5, its first. Byte 158 is
  // column 79 and byte 160 already the next row.
  EXPECT_EQ(pc.memory().read16(0xB800, 8), 0x1E58);
  EXPECT_EQ(pc.memory().read16(0xB800, 10), 0x0720);
  EXPECT_EQ(pc.memory().read16(0xB800, 158), 0x0720);
  EXPECT_EQ(pc.memory().read16(0xB800, 160), 0x1E59);
  // Row 1 moves onto row 0, and row 1 takes the blank row 2.
  int10(pc, 0x0601, 0x0700, 0x0000, 0x184F);  // one line up
  EXPECT_EQ(pc.memory().read16(0xB800, 0), 0x1E59);
  EXPECT_EQ(pc.memory().read16(0xB800, 160), 0x0720);
}

TEST(VideoBiosText, ScrollClearsGraphicsCells) {
  struct Case {
    Profile profile;
    uint8_t mode;
    uint8_t colour;
    int cell;
  };
  for (Case c : {Case{Profile::Vga, 0x12, 9, 16}, Case{Profile::Cga, 0x04, 2, 8}, Case{Profile::Vga, 0x13, 77, 8},
                 Case{Profile::Ega, 0x10, 4, 14}}) {
    SCOPED_TRACE(::testing::Message() << profile_name(c.profile) << " mode " << int(c.mode));
    Machine pc{c.profile};
    set_mode(pc, c.mode);
    // The letter stands in the row below the cleared window. It must survive the clear and then
    // arrive intact in row 0 with the scroll.
    put_char(pc, 0, 1, 0, 'W', 1);
    // In graphics modes BH is a pixel colour. Columns 2-4 cover pixels 16 to 39, so the checks at
    // 15 and 40 guard both edges.
    int10(pc, 0x0600, uint16_t(c.colour << 8), 0x0002, 0x0004);  // row 0, columns 2-4
    EXPECT_EQ(int10(pc, 0x0D00, 0, 16, 0).al, c.colour);
    // The bottom right pixel of the window: the clear has to cover the full character height of
    // the mode.
    EXPECT_EQ(int10(pc, 0x0D00, 0, 39, uint16_t(c.cell - 1)).al, c.colour);
    EXPECT_EQ(int10(pc, 0x0D00, 0, 15, 0).al, 0);
    EXPECT_EQ(int10(pc, 0x0D00, 0, 40, 0).al, 0);
    int10(pc, 0x0601, 0x0000, 0x0000, 0x184F);  // the 'W' moves up into row 0
    EXPECT_EQ(cell_pixels(pc, 0, 0, c.cell), glyph_pixels(c.cell == 8    ? fonts::cp437_8x8()
                                                          : c.cell == 14 ? fonts::cp437_8x14()
                                                                         : fonts::cp437_8x16(),
                                                          c.cell, 'W', 1));
  }
}

TEST(VideoBiosText, TeletypeAdvancesAndWraps) {
  Machine pc{Profile::Cga};
  // CR returns to column 0 and LF goes down a row, so 'C' lands at byte 160 and leaves the cursor
  // at row 1, column 1.
  for (char c : std::string_view("AB\r\nC")) int10(pc, uint16_t(0x0E00 | uint8_t(c)), 0);
  EXPECT_EQ(pc.memory().read8(0xB800, 0), 'A');
  EXPECT_EQ(pc.memory().read8(0xB800, 2), 'B');
  EXPECT_EQ(pc.memory().read8(0xB800, 160), 'C');
  Regs r = int10(pc, 0x0300);
  EXPECT_EQ(r.dh, 1);
  EXPECT_EQ(r.dl, 1);
}

TEST(VideoBiosGraphicsText, EveryGraphicsModeDrawsTheBiosFont) {
  struct Case {
    Profile profile;
    uint8_t mode;
    int height;
    uint8_t colour;  // BL
    uint8_t shown;   // the colour number the pixels get
  };
  // Where shown differs from colour, the mode is too narrow for it: four planes keep the low four
  // bits, so 0x41 draws colour 1. Mode 13h has a byte per pixel and keeps all of 0x41.
  const Case cases[] = {
      {Profile::Cga, 0x04, 8, 0x02, 2},  {Profile::Cga, 0x06, 8, 0x01, 1},  {Profile::Vga, 0x05, 8, 0x03, 3},
      {Profile::Ega, 0x0D, 8, 0x0C, 12}, {Profile::Ega, 0x0E, 8, 0x41, 1},  {Profile::Ega, 0x10, 14, 0x0E, 14},
      {Profile::Vga, 0x12, 16, 0x41, 1}, {Profile::Vga, 0x11, 16, 0x01, 1}, {Profile::Vga, 0x13, 8, 0x41, 0x41},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << profile_name(c.profile) << " mode " << int(c.mode));
    Machine pc{c.profile};
    set_mode(pc, c.mode);
    put_char(pc, 0, 3, 5, 'M', c.colour);
    auto font = c.height == 8 ? fonts::cp437_8x8() : c.height == 14 ? fonts::cp437_8x14() : fonts::cp437_8x16();
    EXPECT_EQ(cell_pixels(pc, 5 * 8, uint16_t(3 * c.height), c.height), glyph_pixels(font, c.height, 'M', c.shown));
    EXPECT_EQ(int10(pc, 0x0300).dx, 0x0305);  // the cursor stays
    // Graphics memory holds no character codes, so 08h has to find 'M' by comparing the pixels
    // with the font.
    EXPECT_EQ(int10(pc, 0x0800).al, 'M');     // and 08h recognises the cell
    // Codes 128-255 of the 8-line CGA-compatible modes come through vector 1Fh.
    if (c.height == 8 && c.mode != 0x0D && c.mode != 0x0E) {
      put_char(pc, 0, 0, 0, 0xB1, c.colour);
      EXPECT_EQ(cell_pixels(pc, 0, 0, 8), glyph_pixels(font, 8, 0xB1, c.shown));
    }
  }
}

TEST(VideoBiosGraphicsText, PlanarCharactersLeaveTheGraphicsControllerInItsDefaults) {
  Machine pc{Profile::Vga};
  set_mode(pc, 0x12);
  put_char(pc, 0, 24, 10, 'B', 0x8F);  // XOR
  // Drawing with XOR changes the graphics controller. Programs that write to video memory
  // themselves rely on the defaults, so the BIOS has to restore them: write mode 0, no set/reset,
  // no logical function, all bits enabled.
  EXPECT_EQ(graphics_register(pc, 0), 0x00);
  EXPECT_EQ(graphics_register(pc, 1), 0x00);
  EXPECT_EQ(graphics_register(pc, 3), 0x00);
  EXPECT_EQ(graphics_register(pc, 5), 0x00);
  EXPECT_EQ(graphics_register(pc, 8), 0xFF);
  // XOR twice: the screen is as before.
  put_char(pc, 0, 24, 10, 'B', 0x8F);
  EXPECT_EQ(cell_pixels(pc, 80, 24 * 16, 16), std::vector<uint8_t>(128, 0));
  // XOR over a filled cell inverts the glyph's pixels only.
  for (uint16_t y = 0; y < 16; ++y)
    for (uint16_t x = 0; x < 8; ++x) int10(pc, 0x0C03, 0, x, y);
  put_char(pc, 0, 0, 0, 'B', 0x81);
  std::vector<uint8_t> want = glyph_pixels(fonts::cp437_8x16(), 16, 'B', 2);
  // 3 XOR 1 is 2 under the glyph's pixels, while the pixels around it keep 3.
  for (uint8_t& v : want) v = v ? 2 : 3;
  EXPECT_EQ(cell_pixels(pc, 0, 0, 16), want);
}

TEST(VideoBiosGraphicsText, CgaXorAndTheMonitorColours) {
  Machine pc{Profile::Cga};
  set_mode(pc, 0x04);
  put_char(pc, 0, 0, 0, 0xDB, 0x03);  // full block, colour 3: white in palette 1
  // Mode 4 packs four pixels of two bits into a byte: colour 3 gives 11 four times, which is 0xFF,
  // and colour 1 gives 01 four times, which is 0x55.
  EXPECT_EQ(pc.memory().read8(0xB800, 0), 0xFF);
  EXPECT_EQ(pc.scanout().at(0, 0), (Rgb{0xFF, 0xFF, 0xFF}));
  put_char(pc, 0, 0, 0, 0xDB, 0x82);  // XOR colour 2: 3 ^ 2 = 1
  EXPECT_EQ(pc.memory().read8(0xB800, 0), 0x55);
  EXPECT_EQ(pc.memory().read8(0xB800, 0x2000), 0x55);  // odd lines in the second bank
}

TEST(VideoBiosGraphicsText, VgaShowsTheCgaColoursOfModeFour) {
  Machine pc{Profile::Vga};
  // No palette call follows, so these are the colours the mode set itself loads: light cyan, light
  // magenta and white.
  set_mode(pc, 0x04);
  put_char(pc, 0, 0, 0, 0xDB, 0x01);
  put_char(pc, 0, 0, 1, 0xDB, 0x02);
  put_char(pc, 0, 0, 2, 0xDB, 0x03);
  Frame f = pc.scanout();
  EXPECT_EQ(f.at(0, 0), (Rgb{0x55, 0xFF, 0xFF}));
  EXPECT_EQ(f.at(8, 0), (Rgb{0xFF, 0x55, 0xFF}));
  EXPECT_EQ(f.at(16, 0), (Rgb{0xFF, 0xFF, 0xFF}));
}

// ---- print screen ----

// A printer that keeps its pages, or refuses them.
struct PagePrinter : Printer {
  bool print(const Frame& page) override {
    // A refused page is not kept, so pages counts the accepted prints only.
    if (!accepts) return false;
    pages.push_back(page);
    return true;
  }
  bool accepts = true;
  std::vector<Frame> pages;
};

TEST(VideoBiosPrintScreen, TheScreenGoesToThePrinterAndTheStatusByteSaysHowItWent) {
  // The test keeps its own share of the printer, so it can read the pages and change accepts while
  // the machine is using it.
  auto printer = std::make_shared<PagePrinter>();
  MachineOptions o = Machine::options_for(Profile::Vga);
  o.printer = printer;
  Machine pc{o};
  put_char(pc, 0, 0, 0, 'A', 0x1E);
  pc.int5();
  EXPECT_EQ(pc.memory().read8(bd::kPrintStatusSegment, 0), bd::kPrintDone);
  ASSERT_EQ(printer->pages.size(), 1u);
  // Nothing is drawn between the print and this scanout, so the page must equal the picture pixel
  // for pixel.
  EXPECT_TRUE(printer->pages[0] == pc.scanout());

  printer->accepts = false;
  pc.int5();
  EXPECT_EQ(pc.memory().read8(bd::kPrintStatusSegment, 0), bd::kPrintFailed);

  // Sets the status byte by hand, as if a print were running. The call must then return at once,
  // neither printing nor changing the byte.
  pc.memory().write8(bd::kPrintStatusSegment, 0, bd::kPrintBusy);
  printer->accepts = true;
  pc.int5();
  EXPECT_EQ(printer->pages.size(), 1u) << "no second print while one is under way";
  EXPECT_EQ(pc.memory().read8(bd::kPrintStatusSegment, 0), bd::kPrintBusy);
}

TEST(VideoBiosPrintScreen, WithoutAPrinterThePrintFails) {
  Machine pc{Profile::Cga};
  // With no printer the status must become a failure rather than stay at its power-on value of 0,
  // which a program could not tell from a finished print.
  pc.int5();
  EXPECT_EQ(pc.memory().read8(bd::kPrintStatusSegment, 0), bd::kPrintFailed);
}

}  // namespace
}  // namespace platform
