#include "platform/adapters/hercules.h"

#include <gtest/gtest.h>

#include <array>
#include <random>

#include "host/png/png.h"
#include "platform/adapters/text_render.h"
#include "platform/bios/mode_programming.h"
#include "platform/machine.h"

namespace platform {
namespace {

constexpr std::array<uint8_t, 16> kGraphicsCrtc = {0x35, 0x2D, 0x2E, 0x07, 0x5B, 0x02, 0x57, 0x57,
                                                   0x02, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

// A Hercules card on its own buses, in the text state a BIOS mode 7 set leaves.
struct HerculesBench {
  Memory memory;
  PortBus ports;
  Hercules card;
  HerculesBench() {
    card.attach(memory, ports);
    hercules_load_text_registers(ports);
  }
  void load_graphics(uint8_t mode_control = 0x2A) {
    ports.out(0x3BF, 0x03);
    ports.out(0x3B8, 0x22);
    for (uint8_t r = 0; r < kGraphicsCrtc.size(); ++r) {
      ports.out(0x3B4, r);
      ports.out(0x3B5, kGraphicsCrtc[r]);
    }
    ports.out(0x3B8, mode_control);
  }
  // Polls status bit 7 until it reads as wanted; the number of polls, or -1 past the bound.
  int wait_bit7(bool set, int bound = 10000) {
    for (int i = 1; i <= bound; ++i)
      if (((ports.in(0x3BA) & 0x80) != 0) == set) return i;
    return -1;
  }
  // The light-pen address latched at the start of a vertical retrace, as the graphics test takes it.
  uint16_t light_pen_at_retrace() {
    ports.out(0x3BB, 0);
    EXPECT_GT(wait_bit7(false), 0);
    EXPECT_GT(wait_bit7(true), 0);
    EXPECT_GT(wait_bit7(false), 0);
    ports.out(0x3B9, 0);
    ports.out(0x3B4, 16);
    const uint8_t high = ports.in(0x3B5);
    ports.out(0x3B4, 17);
    return uint16_t(high << 8 | ports.in(0x3B5));
  }
  void plot(uint32_t page_offset, int x, int y) {
    const uint32_t off = page_offset + 0x2000u * uint32_t(y % 4) + 90u * uint32_t(y / 4) + uint32_t(x / 8);
    const uint32_t addr = 0xB0000 + off;
    memory.write_phys(addr, uint8_t(memory.read_phys(addr) | (0x80 >> (x % 8))));
  }
};

TEST(Hercules, TextRegistersAreTheBiosTextState) {
  HerculesBench b;
  const std::array<uint8_t, 16> text = {0x61, 0x50, 0x52, 0x0F, 0x19, 0x06, 0x19, 0x19,
                                        0x02, 0x0D, 0x0B, 0x0C, 0x00, 0x00, 0x00, 0x00};
  for (int r = 0; r < 16; ++r) EXPECT_EQ(b.card.crtc(r), text[size_t(r)]) << r;
  EXPECT_EQ(b.card.configuration(), 0x00);
  EXPECT_EQ(b.card.mode_control() & 0x0A, 0x08);  // text, video on
  const Frame f = b.card.scanout();
  EXPECT_EQ(f.width, 720);
  EXPECT_EQ(f.height, 350);
}

TEST(Hercules, PageOneAppearsAtB800OnlyWhileTheSwitchMapsIt) {
  HerculesBench b;
  // Switch clear: B800 is not decoded; writes are lost and reads float.
  b.memory.write8(0xB800, 0x0010, 0x12);
  EXPECT_EQ(b.memory.read8(0xB800, 0x0010), 0xFF);
  EXPECT_EQ(b.card.vram()[0x8010], 0x00);
  std::array<uint8_t, 3> block{7, 8, 9};
  b.memory.write(0xB800, 0x0100, block);
  b.memory.read(0xB800, 0x0100, block);
  EXPECT_EQ(block, (std::array<uint8_t, 3>{0xFF, 0xFF, 0xFF}));
  // Page 0 is always there.
  b.memory.write8(0xB000, 0x7FFF, 0x34);
  EXPECT_EQ(b.card.vram()[0x7FFF], 0x34);
  // Switch bit 1 set: B800:0000-7FFF is B000:8000-FFFF.
  b.ports.out(0x3BF, 0x02);
  b.memory.write8(0xB800, 0x0010, 0x56);
  EXPECT_EQ(b.memory.read8(0xB000, 0x8010), 0x56);
  EXPECT_EQ(b.card.vram()[0x8010], 0x56);
  b.memory.fill16(0xB000, 0, 0x0000, 0x8000);  // both pages, as graphics mode clears them
  EXPECT_EQ(b.card.vram()[0x8010], 0x00);
  EXPECT_EQ(b.card.vram()[0xFFFF], 0x00);
  // Bit 1 cleared again: the data stay but are out of reach.
  b.memory.write8(0xB800, 0x7FFF, 0x78);
  b.ports.out(0x3BF, 0x00);
  EXPECT_EQ(b.memory.read8(0xB800, 0x7FFF), 0xFF);
  EXPECT_EQ(b.card.vram()[0xFFFF], 0x78);
}

TEST(Hercules, RetraceBitChangesWithinAFrameOfPolls) {
  HerculesBench b;
  // Text frame: 26 rows of 14 lines and 6 more, 370 lines of two polls; 16 lines of retrace.
  ASSERT_GT(b.wait_bit7(false), 0);
  EXPECT_EQ(b.wait_bit7(true), 2 * 16);
  EXPECT_EQ(b.wait_bit7(false), 2 * (370 - 16));
  // Five frame waits (as after loading the controller) take five frames.
  int polls = 0;
  for (int i = 0; i < 5; ++i) polls += b.wait_bit7(true) + b.wait_bit7(false);
  EXPECT_EQ(polls, 5 * 2 * 370);
}

TEST(Hercules, LightPenAtRetraceGivesTheDisplayedCharacters) {
  HerculesBench b;
  const uint16_t text = b.light_pen_at_retrace();
  EXPECT_EQ(text, 80 * 25);
  EXPECT_LT(text, 0x0B8D);
  b.load_graphics();
  const uint16_t graphics = b.light_pen_at_retrace();
  EXPECT_EQ(graphics, 45 * 87);
  EXPECT_GE(graphics, 0x0B8D);
  // The latch holds until it is cleared: a second strobe does not move it.
  for (int i = 0; i < 100; ++i) (void)b.ports.in(0x3BA);
  b.ports.out(0x3B9, 0);
  b.ports.out(0x3B4, 17);
  EXPECT_EQ(b.ports.in(0x3B5), uint8_t(45 * 87));
  EXPECT_TRUE(b.card.light_pen_latched());
  b.ports.out(0x3BB, 0);
  EXPECT_FALSE(b.card.light_pen_latched());
}

TEST(Hercules, GraphicsNeedTheSwitchToAllowThem) {
  HerculesBench b;
  b.load_graphics();
  EXPECT_TRUE(b.card.shows_graphics());
  EXPECT_EQ(b.card.scanout().height, 348);
  b.ports.out(0x3BF, 0x00);
  EXPECT_FALSE(b.card.shows_graphics());
  EXPECT_EQ(b.card.scanout().width, 45 * 9);  // text cells at the graphics timing
}

TEST(Hercules, GraphicsScanoutShowsTheSelectedPageInFourBanks) {
  HerculesBench b;
  b.load_graphics();
  b.plot(0, 0, 0);
  b.plot(0, 9, 1);
  b.plot(0, 719, 347);
  b.plot(0x8000, 100, 2);
  EXPECT_EQ(b.card.vram()[0x2000 + 1], 0x40);
  EXPECT_EQ(b.card.vram()[0x6000 + 90 * 86 + 89], 0x01);
  Frame f = b.card.scanout();
  ASSERT_EQ(f.width, 720);
  ASSERT_EQ(f.height, 348);
  EXPECT_EQ(f.at(0, 0), Hercules::kPhosphor);
  EXPECT_EQ(f.at(1, 0), Rgb{});
  EXPECT_EQ(f.at(9, 1), Hercules::kPhosphor);
  EXPECT_EQ(f.at(719, 347), Hercules::kPhosphor);
  EXPECT_EQ(f.at(100, 2), Rgb{});
  b.ports.out(0x3B8, 0xAA);  // page 1 shown
  f = b.card.scanout();
  EXPECT_EQ(f.at(100, 2), Hercules::kPhosphor);
  EXPECT_EQ(f.at(0, 0), Rgb{});
  b.ports.out(0x3BF, 0x01);  // page 1 unmapped: bit 7 no longer selects it
  EXPECT_EQ(b.card.scanout().at(0, 0), Hercules::kPhosphor);
  b.ports.out(0x3B8, 0x22);  // video off
  EXPECT_EQ(b.card.scanout(), Frame::blank(720, 348));
}

TEST(Hercules, TextScanoutUsesMonochromeAttributesInNineDotCells) {
  HerculesBench b;
  auto put = [&](int row, int column, uint8_t code, uint8_t attribute) {
    b.memory.write8(0xB000, uint16_t((row * 80 + column) * 2), code);
    b.memory.write8(0xB000, uint16_t((row * 80 + column) * 2 + 1), attribute);
  };
  put(0, 0, 0xDB, 0x07);  // full block, normal
  put(0, 1, 0xC4, 0x0F);  // horizontal line, intense: the 9th dot joins the next cell
  put(0, 2, 'A', 0x70);   // reverse
  put(0, 3, ' ', 0x01);   // underline
  put(0, 4, 0xDB, 0x00);  // invisible
  const Frame f = b.card.scanout();
  EXPECT_EQ(f.at(0, 0), kMonoNormal);
  EXPECT_EQ(f.at(8, 0), kMonoNormal);  // 0xDB is a line character: the 9th dot repeats the 8th
  const int line_row = [&] {
    for (int y = 0; y < 14; ++y)
      if (f.at(9 + 3, y) == kMonoIntense) return y;
    return -1;
  }();
  ASSERT_GE(line_row, 0);
  EXPECT_EQ(f.at(9 + 8, line_row), kMonoIntense);
  EXPECT_EQ(f.at(18, 0), kMonoNormal);       // reverse: a lit cell...
  EXPECT_EQ(f.at(18 + 4, 2), Rgb{});         // ...with the glyph dark (the tip of the A)
  EXPECT_EQ(f.at(27 + 4, 12), kMonoNormal);  // underline on the 13th line
  EXPECT_EQ(f.at(27 + 4, 11), Rgb{});
  EXPECT_EQ(f.at(36, 5), Rgb{});
  b.ports.out(0x3B8, 0x20);
  EXPECT_EQ(b.card.scanout(), Frame::blank(720, 350));
}

TEST(Hercules, AnyPortAndAddressStaysInBounds) {
  HerculesBench b;
  b.ports.out(0x3BF, 0x03);
  for (uint32_t port = 0x3B0; port <= 0x3BF; ++port) {
    for (uint8_t value : {0x00, 0x7F, 0xFF}) {
      b.ports.out(uint16_t(port), value);
      (void)b.ports.in(uint16_t(port));
    }
  }
  for (uint8_t r = 0; r < 32; ++r) {
    b.ports.out(0x3B4, r);
    b.ports.out(0x3B5, 0xFF);
  }
  for (uint8_t mode_control : {0x0A, 0x08, 0x8A, 0x88}) {
    b.ports.out(0x3B8, mode_control);
    const Frame f = b.card.scanout();
    EXPECT_LE(f.width, 720);
    EXPECT_LE(f.height, 350);
    EXPECT_EQ(f.rgb.size(), size_t(f.width) * size_t(f.height) * 3);
  }
  for (uint32_t addr = 0xB0000; addr < 0xC0000; addr += 0x0FFF) {
    b.memory.write_phys(addr, 0xAB);
    EXPECT_EQ(b.memory.read_phys(addr), 0xAB);
  }
  // The printer port's addresses are not the card's.
  EXPECT_EQ(b.ports.in(0x3BC), 0xFF);
}

TEST(Hercules, RandomRegisterStatesScanOutInsideTheirFrames) {
  HerculesBench b;
  std::mt19937 random(4321);
  b.ports.out(0x3BF, 0x03);
  for (uint32_t i = 0; i < Hercules::kVramSize; ++i) b.memory.write_phys(0xB0000 + i, uint8_t(random()));
  for (int i = 0; i < 4000; ++i) {
    b.ports.out(uint16_t(0x3B0 + random() % 16), uint8_t(random()));
    (void)b.ports.in(0x3BA);
    if (i % 50 == 0) {
      const Frame f = b.card.scanout();
      ASSERT_GT(f.width, 0);
      ASSERT_LE(f.width, 720);
      ASSERT_LE(f.height, 350);
      ASSERT_EQ(f.rgb.size(), size_t(f.width) * size_t(f.height) * 3);
    }
  }
}

TEST(Hercules, MachineStartsInMonochromeText) {
  Machine pc{Profile::Hercules};
  const Frame f = pc.scanout();
  EXPECT_EQ(f.width, 720);
  EXPECT_EQ(f.height, 350);
}

TEST(Hercules, SampleFramesForInspection) {
  HerculesBench b;
  const char* text = "Hercules text \xC9\xCD\xCD\xBB \xC4\xC4\xC4 \xB0\xB1\xB2\xDB normal";
  const uint8_t attributes[] = {0x07, 0x0F, 0x70, 0x01, 0x09, 0xF0, 0x87};
  for (int row = 0; row < 7; ++row)
    for (int i = 0; text[i]; ++i) {
      b.memory.write8(0xB000, uint16_t((row * 80 + i) * 2), uint8_t(text[i]));
      b.memory.write8(0xB000, uint16_t((row * 80 + i) * 2 + 1), attributes[row]);
    }
  EXPECT_TRUE(host::write_png("/tmp/hercules_text.png", b.card.scanout()));
  b.load_graphics();
  b.memory.fill16(0xB000, 0, 0, 0x8000);
  for (int y = 0; y < 348; ++y)
    for (int x = 0; x < 720; ++x)
      if (x == y || x == 719 - y || y == 0 || y == 347 || x == 0 || x == 719 ||
          ((x / 40 + y / 40) % 2 == 0 && x % 3 == 0))
        b.plot(0, x, y);
  EXPECT_TRUE(host::write_png("/tmp/hercules_graphics.png", b.card.scanout()));
}

}  // namespace
}  // namespace platform
