/*
 * Drives the CGA adapter through its ports and the memory window at B800, then checks registers,
 * video memory and the frames it scans out. Most tests use a bench that wires a card to its own
 * memory and port bus and programs a BIOS mode by port writes. A test then changes registers or
 * pixels and calls scanout(), which turns the present state into a frame. The last test goes
 * through a whole machine and its int 10h instead.
 */
#include "platform/adapters/cga.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "host/png/png.h"
#include "platform/adapters/text_render.h"
#include "platform/bios/bios_modes.h"
#include "platform/bios/mode_programming.h"
#include "platform/machine.h"

namespace platform {
namespace {

// A CGA on its own buses, set into a BIOS mode the way the mode set programs it.
struct CgaBench {
  Memory memory;
  PortBus ports;
  Cga cga;
  // The card must be attached first, because the mode set reaches it only through the port bus.
  explicit CgaBench(uint16_t mode) {
    cga.attach(memory, ports);
    set_mode(mode);
  }
  // The lookup result is dereferenced unchecked, so the mode must be one the CGA table holds; the
  // tests use 0 to 6.
  void set_mode(uint16_t mode) { cga_load_mode_registers(ports, *find_bios_mode(Profile::Cga, mode)); }
  // Leaves the index selected, so a later write to 3D5 lands in this same register.
  uint8_t crtc_read(uint8_t index) {
    ports.out(0x3D4, index);
    return ports.in(0x3D5);
  }
  // Pixel x of line y in modes 4 and 5: 2 bits, even lines from offset 0, odd from 0x2000.
  void plot2(int x, int y, uint8_t colour) {
    // Pixel (319, 199) gives 0x2000 + 99 * 80 + 79 = 0x3F3F, with shift 0 for the rightmost pair
    // of bits.
    const uint16_t off = uint16_t((y & 1) * 0x2000 + (y / 2) * 80 + x / 4);
    const int shift = 6 - 2 * (x % 4);
    const uint8_t old = memory.read8(0xB800, off);
    // Only the pixel's own two bits are replaced. The colour must be 0 to 3, as a larger value
    // would spill into the neighbouring pixels.
    memory.write8(0xB800, off, uint8_t((old & ~(3 << shift)) | (colour << shift)));
  }
};

const Rgb kBlack = rgbi_colour(0);

TEST(Cga, ModeSetLoadsTheStandardRegisters) {
  struct Case {
    uint16_t mode;
    uint8_t r0, r1, r4, r6, r7, r9, mode_control, colour_select;
    int width;
  };
  // The height follows from r6 rows of r9 + 1 lines: 25 * 8 in text and 100 * 2 in graphics, both
  // 200. Mode 6 keeps 40 columns but gets 16 dots from each, hence 640.
  const Case cases[] = {
      {0, 0x38, 40, 0x1F, 25, 0x1C, 7, 0x2C, 0x30, 320},  {1, 0x38, 40, 0x1F, 25, 0x1C, 7, 0x28, 0x30, 320},
      {2, 0x71, 80, 0x1F, 25, 0x1C, 7, 0x2D, 0x30, 640},  {3, 0x71, 80, 0x1F, 25, 0x1C, 7, 0x29, 0x30, 640},
      {4, 0x38, 40, 0x7F, 100, 0x70, 1, 0x2A, 0x30, 320}, {5, 0x38, 40, 0x7F, 100, 0x70, 1, 0x2E, 0x30, 320},
      {6, 0x38, 40, 0x7F, 100, 0x70, 1, 0x1E, 0x3F, 640},
  };
  for (const Case& c : cases) {
    CgaBench b(c.mode);
    EXPECT_EQ(b.cga.crtc(0), c.r0) << c.mode;
    EXPECT_EQ(b.cga.crtc(1), c.r1) << c.mode;
    EXPECT_EQ(b.cga.crtc(4), c.r4) << c.mode;
    EXPECT_EQ(b.cga.crtc(6), c.r6) << c.mode;
    EXPECT_EQ(b.cga.crtc(7), c.r7) << c.mode;
    EXPECT_EQ(b.cga.crtc(9), c.r9) << c.mode;
    EXPECT_EQ(b.cga.mode_control(), c.mode_control) << c.mode;
    EXPECT_EQ(b.cga.colour_select(), c.colour_select) << c.mode;
    const Frame f = b.cga.scanout();
    EXPECT_EQ(f.width, c.width) << c.mode;
    EXPECT_EQ(f.height, 200) << c.mode;
  }
}

TEST(Cga, CrtcReadsBackOnlyCursorAndLightPenRegisters) {
  CgaBench b(3);
  b.ports.out(0x3D4, 14);
  b.ports.out(0x3D5, 0x07);
  b.ports.out(0x3D4, 15);
  b.ports.out(0x3D5, 0xD0);
  EXPECT_EQ(b.crtc_read(14), 0x07);
  EXPECT_EQ(b.crtc_read(15), 0xD0);
  EXPECT_EQ(b.crtc_read(1), 0x00);  // write-only
  EXPECT_EQ(b.crtc_read(16), 0x00);
  b.ports.out(0x3D4, 16);  // the light-pen address cannot be written
  b.ports.out(0x3D5, 0x3F);
  EXPECT_EQ(b.crtc_read(16), 0x00);
  b.ports.out(0x3D4, 25);  // no such register
  b.ports.out(0x3D5, 0x55);
  EXPECT_EQ(b.crtc_read(25), 0x00);
  // 3D0-3D7 all reach the controller: even ports select, odd ports carry the data.
  b.ports.out(0x3D0, 14);
  // Register 14 still holds the 0x07 written through 3D5 above.
  EXPECT_EQ(b.ports.in(0x3D7), 0x07);
  EXPECT_EQ(b.ports.in(0x3D8), 0xFF);  // mode control is write-only
}

TEST(Cga, SixteenKilobytesShowTwiceInTheWindow) {
  CgaBench b(4);
  b.memory.write8(0xB800, 0x0001, 0x5A);
  // Offsets wrap at 0x4000, so 0x4001 reaches the same byte as 0x0001.
  EXPECT_EQ(b.memory.read8(0xB800, 0x4001), 0x5A);
  b.memory.write8(0xB800, 0x7FFF, 0xC3);
  EXPECT_EQ(b.cga.vram()[0x3FFF], 0xC3);
  std::array<uint8_t, 6> block{1, 2, 3, 4, 5, 6};
  b.memory.write(0xB800, 0x3FFD, block);  // runs across the end of the 16 KB and on
  // The bytes 1, 2, 3 fill 0x3FFD to 0x3FFF, and 4, 5, 6 carry on at 0x0000.
  EXPECT_EQ(b.cga.vram()[0x3FFF], 3);
  EXPECT_EQ(b.cga.vram()[0x0000], 4);
  std::array<uint8_t, 4> back{};
  b.memory.read(0xB800, 0x7FFE, std::span(back).first(2));  // the top of the window is the top of the 16 KB
  b.memory.read(0xB800, 0x4000, std::span(back).last(2));
  EXPECT_EQ(back, (std::array<uint8_t, 4>{2, 3, 4, 5}));
  EXPECT_EQ(b.cga.vram().size(), Cga::kVramSize);
}

TEST(Cga, Mode4InterleavesLinesAndPacksTwoBitsLeftmostFirst) {
  CgaBench b(4);
  b.plot2(0, 0, 1);
  b.plot2(1, 0, 2);
  b.plot2(3, 0, 3);
  b.plot2(5, 1, 3);      // odd line: bank at 0x2000
  b.plot2(319, 199, 2);  // last pixel of the last line
  // Pixel 0 puts colour 1 in bits 7-6, pixel 1 puts 2 in bits 5-4 and pixel 3 puts 3 in bits 1-0.
  // Pixel 2 was never plotted and stays 0.
  EXPECT_EQ(b.cga.vram()[0x0000], 0x40 | 0x20 | 0x03);
  EXPECT_EQ(b.cga.vram()[0x2001], 0x30);
  const Frame f = b.cga.scanout();
  EXPECT_EQ(f.at(0, 0), rgbi_colour(11));  // palette 1 with intensity (colour select 0x30)
  EXPECT_EQ(f.at(1, 0), rgbi_colour(13));
  EXPECT_EQ(f.at(2, 0), kBlack);
  EXPECT_EQ(f.at(3, 0), rgbi_colour(15));
  EXPECT_EQ(f.at(5, 1), rgbi_colour(15));
  EXPECT_EQ(f.at(5, 0), kBlack);
  EXPECT_EQ(f.at(319, 199), rgbi_colour(13));
}

TEST(Cga, GraphicsPaletteFollowsColourSelectAndColourBurst) {
  struct Case {
    uint16_t mode;
    uint8_t colour_select;
    std::array<uint8_t, 4> colours;
  };
  // The low four bits give colour 0, bit 4 adds 8 to the other three, and bit 5 picks 3/5/7 over
  // 2/4/6. Mode 5 ignores bit 5 and uses 3/4/7, so 0x14 there gives 4, 11, 12, 15.
  const Case cases[] = {
      {4, 0x00, {0, 2, 4, 6}},    {4, 0x10, {0, 10, 12, 14}}, {4, 0x20, {0, 3, 5, 7}},
      {4, 0x30, {0, 11, 13, 15}}, {4, 0x01, {1, 2, 4, 6}},    {4, 0x2F, {15, 3, 5, 7}},
      {5, 0x00, {0, 3, 4, 7}},    {5, 0x20, {0, 3, 4, 7}},    {5, 0x14, {4, 11, 12, 15}},
  };
  for (const Case& c : cases) {
    CgaBench b(c.mode);
    b.ports.out(0x3D9, c.colour_select);
    // The four pixels share the first byte, one for each colour number.
    for (int colour = 0; colour < 4; ++colour) b.plot2(colour, 0, uint8_t(colour));
    const Frame f = b.cga.scanout();
    for (int colour = 0; colour < 4; ++colour)
      EXPECT_EQ(f.at(colour, 0), rgbi_colour(c.colours[size_t(colour)]))
          << "mode " << c.mode << " select " << int(c.colour_select) << " colour " << colour;
  }
}

TEST(Cga, Mode6ShowsOneBitPixelsInTheSelectedColour) {
  CgaBench b(6);
  b.memory.write8(0xB800, 0x0000, 0x81);
  // Bit 0 of byte 79 is pixel 79 * 8 + 7 = 639.
  b.memory.write8(0xB800, 0x2000 + 79, 0x01);  // line 1, last byte
  Frame f = b.cga.scanout();
  EXPECT_EQ(f.width, 640);
  EXPECT_EQ(f.at(0, 0), rgbi_colour(15));  // 0x3F: white
  EXPECT_EQ(f.at(1, 0), kBlack);
  EXPECT_EQ(f.at(7, 0), rgbi_colour(15));
  EXPECT_EQ(f.at(639, 1), rgbi_colour(15));
  b.ports.out(0x3D9, 0x3C);  // light red; the palette bits do not matter at 640 dots
  f = b.cga.scanout();
  EXPECT_EQ(f.at(0, 0), rgbi_colour(12));
  EXPECT_EQ(f.at(1, 0), kBlack);
}

TEST(Cga, TextShowsCellsFromTheStartAddressWithBlinkOrBrightBackground) {
  CgaBench b(3);
  // Row 1, column 2: a full block on blue, blinking.
  b.memory.write8(0xB800, (80 + 2) * 2, 0xDB);
  // 0x9E is foreground 14 on background 1, with bit 7 set for blink.
  b.memory.write8(0xB800, (80 + 2) * 2 + 1, 0x9E);
  b.memory.write8(0xB800, 0, ' ');
  b.memory.write8(0xB800, 1, 0x9E);
  Frame f = b.cga.scanout();
  // Column 2 of row 1 covers x 16 to 23 and y 8 to 15, so these two checks are opposite corners of
  // the block.
  EXPECT_EQ(f.at(16, 8), rgbi_colour(14));
  EXPECT_EQ(f.at(23, 15), rgbi_colour(14));
  EXPECT_EQ(f.at(0, 0), rgbi_colour(1));  // blinking: bit 7 is not part of the background
  // This is mode 3's 0x29 without bit 5. Attribute bit 7 then counts towards the background: 1 + 8
  // = 9.
  b.ports.out(0x3D8, 0x09);               // blink off: bright background
  f = b.cga.scanout();
  EXPECT_EQ(f.at(0, 0), rgbi_colour(9));
  // The start address scrolls the screen: row 1 now shows at the top.
  b.ports.out(0x3D4, 12);
  b.ports.out(0x3D5, 0);
  b.ports.out(0x3D4, 13);
  // The start address counts cells, not bytes, so 80 skips exactly one row.
  b.ports.out(0x3D5, 80);
  f = b.cga.scanout();
  EXPECT_EQ(f.at(16, 0), rgbi_colour(14));
}

TEST(Cga, FortyColumnTextIsThreeHundredTwentyDotsWide) {
  CgaBench b(1);
  // The last of 40 columns ends at dot 39 * 8 + 7 = 319.
  b.memory.write8(0xB800, 39 * 2, 0xDB);
  b.memory.write8(0xB800, 39 * 2 + 1, 0x04);
  const Frame f = b.cga.scanout();
  ASSERT_EQ(f.width, 320);
  EXPECT_EQ(f.at(319, 7), rgbi_colour(4));
}

TEST(Cga, VideoDisabledShowsBlack) {
  CgaBench b(6);
  // With all pixels lit, a black frame can only come from the video enable bit.
  b.memory.fill(0xB800, 0, 0xFF, 0x4000);
  // Mode 6's 0x1E without bit 3, which enables the video.
  b.ports.out(0x3D8, 0x16);
  const Frame f = b.cga.scanout();
  EXPECT_EQ(f, Frame::blank(640, 200));
}

TEST(Cga, StatusShowsDisplayEnableAndVerticalRetraceAsItIsPolled) {
  CgaBench b(3);
  int retrace_polls = 0, inactive_polls = 0, retrace_starts = 0;
  bool in_retrace = false;
  // The test counts on two polls per line and 262 lines per frame, so the loop covers exactly
  // three frames.
  for (int i = 0; i < 2 * 262 * 3; ++i) {  // three frames of half lines
    const uint8_t status = b.ports.in(0x3DA);
    if (status & 0x08) ++retrace_polls;
    if (status & 0x01) ++inactive_polls;
    if ((status & 0x08) && !in_retrace) ++retrace_starts;
    in_retrace = status & 0x08;
    if (status & 0x08) { EXPECT_TRUE(status & 0x01) << "retrace is outside the displayed area"; }
  }
  EXPECT_EQ(retrace_starts, 3);
  // Retrace lasts 16 lines, at two polls a line.
  EXPECT_EQ(retrace_polls, 3 * 2 * 16);
  // A frame has 262 second-half polls, plus the first-half polls of the 262 - 200 = 62 undisplayed
  // lines.
  EXPECT_EQ(inactive_polls, 3 * (262 + 62));  // every second poll, and all of the 62 lines below the picture
}

TEST(Cga, OddRegisterValuesStayInsideTheMonitorAndTheMemory) {
  CgaBench b(4);
  // These registers set the displayed size, the row height and the start address; at 0xFF they ask
  // for far more than the card can show.
  for (uint8_t r : {1, 6, 9, 12, 13}) {
    b.ports.out(0x3D4, r);
    b.ports.out(0x3D5, 0xFF);
  }
  // In order: 320-dot graphics, 640-dot graphics, 40-column text and 80-column text, all with
  // video enabled.
  for (uint8_t mode_control : {0x0A, 0x1A, 0x08, 0x09}) {
    b.ports.out(0x3D8, mode_control);
    const Frame f = b.cga.scanout();
    EXPECT_LE(f.width, 640);
    EXPECT_LE(f.height, 262);
    EXPECT_EQ(f.rgb.size(), size_t(f.width) * size_t(f.height) * 3);
  }
  // With no rows displayed the result is still a black frame of normal size, not an empty one.
  b.ports.out(0x3D4, 6);
  b.ports.out(0x3D5, 0);
  EXPECT_EQ(b.cga.scanout(), Frame::blank(640, 200));
  for (uint32_t port = 0x3D0; port <= 0x3DF; ++port) {
    b.ports.out(uint16_t(port), 0xA5);
    (void)b.ports.in(uint16_t(port));
  }
}

TEST(Cga, RandomRegisterStatesScanOutInsideTheirFrames) {
  CgaBench b(4);
  // The fixed seed repeats the same register states on each run, so a failure can be reproduced.
  std::mt19937 random(1234);
  for (uint32_t i = 0; i < Cga::kVramSize; ++i) b.memory.write_phys(0xB8000 + i, uint8_t(random()));
  for (int i = 0; i < 4000; ++i) {
    b.ports.out(uint16_t(0x3D0 + random() % 16), uint8_t(random()));
    // Scanning out after every 50th write lets the random state drift between checks and keeps the
    // test to 80 frames.
    if (i % 50 == 0) {
      const Frame f = b.cga.scanout();
      ASSERT_GT(f.width, 0);
      ASSERT_LE(f.width, 640);
      ASSERT_LE(f.height, 262);
      ASSERT_EQ(f.rgb.size(), size_t(f.width) * size_t(f.height) * 3);
    }
  }
}

// Writes the four graphics screens as PNG files for a look by eye.
TEST(Cga, SampleFramesForInspection) {
  struct Sample {
    uint16_t mode;
    uint8_t colour_select;
    const char* name;
  };
  for (const Sample& s : {Sample{4, 0x30, "mode4"}, Sample{4, 0x01, "mode4_palette0_blue"}, Sample{5, 0x30, "mode5"},
                          Sample{6, 0x3E, "mode6"}}) {
    CgaBench b(s.mode);
    b.ports.out(0x3D9, s.colour_select);
    for (int y = 0; y < 200; ++y) {
      // Mode 6 has one bit per pixel, so whole bytes are written instead of using plot2. The
      // pattern changes every 8 bytes (64 dots) and every 8 lines.
      if (s.mode == 6) {
        for (int x = 0; x < 80; ++x)
          b.memory.write8(0xB800, uint16_t((y & 1) * 0x2000 + (y / 2) * 80 + x), uint8_t(((x ^ y) & 8) ? 0xAA : 0x0F));
      } else {
        // Draws blocks of 80 by 50 pixels whose colour goes up by one to the right and downwards,
        // so the colours run in diagonals.
        for (int x = 0; x < 320; ++x) b.plot2(x, y, uint8_t((x / 80 + y / 50) & 3));
      }
    }
    EXPECT_TRUE(host::write_png(std::string("/tmp/cga_") + s.name + ".png", b.cga.scanout()));
  }
  CgaBench t(3);
  const char* text = "CGA 80x25: \x01\x02\x03\x04\x05\x06 \xC9\xCD\xBB \xB0\xB1\xB2\xDB";
  for (int attr = 0; attr < 16; ++attr)
    for (int i = 0; text[i]; ++i) {
      t.memory.write8(0xB800, uint16_t((attr * 80 + i) * 2), uint8_t(text[i]));
      // Pairs background attr with foreground 15 - attr, so row 1 gets 0x1E. Mode 3 has blink on,
      // so from row 8 bit 7 means blinking and the backgrounds 0 to 7 come round again.
      t.memory.write8(0xB800, uint16_t((attr * 80 + i) * 2 + 1), uint8_t(attr * 16 + (15 - attr)));
    }
  EXPECT_TRUE(host::write_png("/tmp/cga_text.png", t.cga.scanout()));
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

TEST(Cga, BiosModeSetsReachTheCard) {
  Machine pc{Profile::Cga};
  EXPECT_EQ(pc.scanout().width, 640);  // power-on mode 3
  // A cast to a reference throws if the machine holds another adapter, which fails the test at
  // once.
  const Cga& cga = dynamic_cast<const Cga&>(pc.adapter());
  for (uint8_t mode : {4, 6, 1}) {
    Regs r;
    r.ah = 0x00;
    r.al = mode;
    pc.int10(r);
    EXPECT_TRUE(cga.mode_control() & Cga::kVideoEnable) << int(mode);
    // The same values the bench's mode set loads, here reached through int 10h with AH = 0.
    EXPECT_EQ(cga.colour_select(), mode == 6 ? 0x3F : 0x30) << int(mode);
    EXPECT_EQ(pc.scanout().width, mode == 6 ? 640 : 320) << int(mode);
  }
}

}  // namespace
}  // namespace platform
