#include "display/modes.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "display_test_util.h"

namespace {

using namespace display_test;
using platform::Machine;
using platform::Profile;

bool all_bytes(Machine& pc, uint16_t seg, uint32_t from, uint32_t to, uint8_t value) {
  auto v = read_bytes(pc, seg, uint16_t(from), to - from);
  return std::all_of(v.begin(), v.end(), [&](uint8_t b) { return b == value; });
}

struct VimodeCase {
  double argument;
  int mode;
};

TEST(Vimode, SetsTheLowEightBitsAsBiosMode) {
  for (auto c : {VimodeCase{3, 3}, VimodeCase{257, 1}, VimodeCase{0x113, 0x13},
                 VimodeCase{0x12, 0x12}, VimodeCase{4, 4}}) {
    Machine pc{Profile::Svga};
    Values args{num(c.argument)};
    display::VIMODE(pc, args);
    EXPECT_EQ(display::GMODE(pc, {}), c.mode) << c.argument;
    EXPECT_EQ(current_vesa_mode(pc), c.mode) << "no VESA mode for " << c.argument;
  }
}

TEST(Svesamode, SetsOnlyTheEightVesaModes) {
  for (double m : {256.0, 257.0, 263.0}) {
    Machine pc{Profile::Svga};
    Values args{num(m)};
    display::SVESAMODE(pc, args);
    EXPECT_EQ(current_vesa_mode(pc), uint16_t(m));
  }
}

TEST(Svesamode, OtherNumbersMakeNoCall) {
  for (double m : {264.0, 19.0, -1.0, 4353.0}) {
    Machine pc{Profile::Svga};
    display_test::bios_mode(pc, 3);
    pc.memory().write8(0xB800, 0, 'X');
    Values args{num(m)};
    display::SVESAMODE(pc, args);
    EXPECT_EQ(current_vesa_mode(pc), 3) << m;
    EXPECT_EQ(pc.memory().read8(0xB800, 0), 'X') << "screen kept for " << m;
  }
}

TEST(Isvesa, AnswersWhetherAVesaBiosReplied) {
  Machine svga{Profile::Svga};
  Machine vga{Profile::Vga};
  Machine ega{Profile::Ega};
  EXPECT_TRUE(display::ISVESA(svga, {}));
  EXPECT_FALSE(display::ISVESA(vga, {}));
  EXPECT_FALSE(display::ISVESA(ega, {}));
  // Only AL is looked at: a failure status in AH still means a VESA BIOS is there.
  EXPECT_TRUE(display::is_vesa_answer(0x014F));
  EXPECT_TRUE(display::is_vesa_answer(0x004F));
  EXPECT_FALSE(display::is_vesa_answer(0x4F00));
  EXPECT_FALSE(display::is_vesa_answer(0x0000));
}

TEST(Isvesa, GivesItsBufferBack) {
  Machine pc{Profile::Svga};
  auto before = pc.data().take(1);
  pc.data().give_back(before);
  display::ISVESA(pc, {});
  auto after = pc.data().take(1);
  EXPECT_EQ(before, after);
}

TEST(Hercules, StartsInTextAndGraphmodeSwitchesToGraphics) {
  Machine pc{Profile::Hercules};
  EXPECT_EQ(display::GMODE(pc, {}), 7);
  EXPECT_FALSE(display::ISHGMODE(pc, {}));
  pc.memory().fill(0xB000, 0, 0x55, 0x10000);
  display::GRAPHMODE(pc, {});
  EXPECT_EQ(display::GMODE(pc, {}), 7);
  EXPECT_TRUE(display::ISHGMODE(pc, {}));
  EXPECT_TRUE(pc.interrupts_enabled());
  EXPECT_TRUE(all_bytes(pc, 0xB000, 0, 0x10000, 0)) << "both pages cleared";
  auto frame = pc.scanout();
  EXPECT_EQ(frame.width, 720);
  EXPECT_EQ(frame.height, 348);
}

TEST(Hercules, HercclsClearsPageZeroOnly) {
  Machine pc{Profile::Hercules};
  display::GRAPHMODE(pc, {});
  pc.memory().fill(0xB000, 0, 0xFF, 0x10000);
  display::HERCCLS(pc, {});
  EXPECT_TRUE(all_bytes(pc, 0xB000, 0, 0x8000, 0));
  EXPECT_TRUE(all_bytes(pc, 0xB000, 0x8000, 0x10000, 0xFF));
  EXPECT_TRUE(display::ISHGMODE(pc, {}));
}

TEST(Hercules, TextmodeBlanksTheTextScreen) {
  Machine pc{Profile::Hercules};
  display::GRAPHMODE(pc, {});
  pc.memory().fill(0xB000, 0, 0xFF, 0x10000);
  pc.memory().write16(0x40, 0x4A, 40);
  display::TEXTMODE(pc, {});
  EXPECT_FALSE(display::ISHGMODE(pc, {}));
  EXPECT_EQ(pc.memory().read16(0x40, 0x4A), 80);
  bool blank = true;
  for (uint32_t off = 0; off < 0x8000; off += 2) blank &= pc.memory().read16(0xB000, uint16_t(off)) == 0x0720;
  EXPECT_TRUE(blank);
  EXPECT_TRUE(all_bytes(pc, 0xB000, 0x8000, 0x10000, 0xFF)) << "page 1 not touched";
  auto frame = pc.scanout();
  EXPECT_EQ(frame.width, 720);
  EXPECT_EQ(frame.height, 350);
}

// Adapters whose status bit 7 never changes: the waits run out and the routines still end.
TEST(Hercules, WaitsAreBoundedOnCardsWithoutGraphics) {
  for (Profile p : {Profile::Vga, Profile::Ega, Profile::Cga, Profile::Svga}) {
    Machine pc{p};
    bios_mode(pc, 7);
    EXPECT_FALSE(display::ISHGMODE(pc, {})) << platform::profile_name(p);
    display::GRAPHMODE(pc, {});
    display::TEXTMODE(pc, {});
    EXPECT_FALSE(display::hercules_graphics_test(pc));
    EXPECT_TRUE(pc.interrupts_enabled());
  }
}

}  // namespace
