/*
 * Runs the display mode routines on emulated adapters and reads their effect back through BIOS
 * calls, video memory, port counts and the scanned-out frame. Each case builds its own Machine for
 * a card profile, so no mode or memory content carries over. The Hercules port tests also put a
 * recorder between the bus and the card, and compare the port writes, the status reads and the
 * interrupt flag with the expected sequence. That recorder logs from its construction on, so any
 * preparation that should stay out of the log has to come before it.
 */
#include "display/modes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>

#include "display_test_util.h"
#include "host/png/file_printer.h"
#include "platform/adapters/hercules.h"
#include "support/temp_dir.h"

namespace {

using namespace display_test;
using platform::Machine;
using platform::Profile;

// The card's own 64 KB, seen whether or not page 1 is mapped at B800 (an unmapped page reads
// as 0xFF through the bus).
std::span<const uint8_t> card_memory(Machine& pc) { return dynamic_cast<platform::Hercules&>(pc.adapter()).vram(); }

// The range is half open: from 0 to 0x8000 is page 0, from 0x8000 to 0x10000 is page 1.
bool all_bytes(Machine& pc, uint32_t from, uint32_t to, uint8_t value) {
  auto v = card_memory(pc).subspan(from, to - from);
  return std::all_of(v.begin(), v.end(), [&](uint8_t b) { return b == value; });
}

// Fills the card's 64 KB through the bus, with page 1 mapped for the moment.
void fill_card(Machine& pc, uint8_t value) {
  // Bit 0 of the configuration port allows graphics and bit 1 maps page 1 at B800; without the
  // latter the upper half of the fill would not reach the card. The port keeps this value
  // afterwards.
  pc.out(0x3BF, 0x03);
  pc.memory().fill(0xB000, 0, value, 0x10000);
}

struct VimodeCase {
  double argument;
  int mode;
};

TEST(Vimode, SetsTheLowEightBitsAsBiosMode) {
  // 257 is 0x101, a VESA mode number, but its low byte is 1, so BIOS mode 1 must result; 0x113
  // becomes 0x13 in the same way.
  for (auto c :
       {VimodeCase{3, 3}, VimodeCase{257, 1}, VimodeCase{0x113, 0x13}, VimodeCase{0x12, 0x12}, VimodeCase{4, 4}}) {
    Machine pc{Profile::Svga};
    Values args{num(c.argument)};
    display::VIMODE(pc, args);
    EXPECT_EQ(display::GMODE(pc, {}), c.mode) << c.argument;
    EXPECT_EQ(current_vesa_mode(pc), c.mode) << "no VESA mode for " << c.argument;
  }
}

TEST(Svesamode, SetsOnlyTheEightVesaModes) {
  // The first, second and last of the accepted numbers, 256 to 263.
  for (double m : {256.0, 257.0, 263.0}) {
    Machine pc{Profile::Svga};
    Values args{num(m)};
    display::SVESAMODE(pc, args);
    EXPECT_EQ(current_vesa_mode(pc), uint16_t(m));
  }
}

TEST(Svesamode, OtherNumbersMakeNoCall) {
  // 264 is one past the range and 19 is a BIOS mode. 4353 is 0x1101, which would pass for 257 if
  // its upper bits were dropped.
  for (double m : {264.0, 19.0, -1.0, 4353.0}) {
    Machine pc{Profile::Svga};
    display_test::bios_mode(pc, 3);
    // A mode set would clear text memory, so this letter surviving shows that none took place.
    pc.memory().write8(0xB800, 0, 'X');
    Values args{num(m)};
    const uint64_t outs = pc.ports().out_count();
    display::SVESAMODE(pc, args);
    EXPECT_EQ(pc.ports().out_count(), outs) << "no mode set reached the adapter for " << m;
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
  // 0x4F stands in the wrong half here, so a test of AH or of the whole word for 0x4F would be
  // caught.
  EXPECT_FALSE(display::is_vesa_answer(0x4F00));
  EXPECT_FALSE(display::is_vesa_answer(0x0000));
}

TEST(Isvesa, GivesItsBufferBack) {
  Machine pc{Profile::Svga};
  // The block is given back at once so that the routine can take the same one. If the routine kept
  // it, the second take would have to land elsewhere.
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
  fill_card(pc, 0x55);
  // fill_card left page 1 mapped. Unmapping it makes GRAPHMODE do the mapping itself, without
  // which its clearing could not reach the second page.
  pc.out(0x3BF, 0x00);
  display::GRAPHMODE(pc, {});
  // The BIOS mode stays 7 in graphics too, so GMODE cannot tell the two states apart and ISHGMODE
  // has to ask the card.
  EXPECT_EQ(display::GMODE(pc, {}), 7);
  EXPECT_TRUE(display::ISHGMODE(pc, {}));
  EXPECT_TRUE(pc.interrupts_enabled());
  EXPECT_TRUE(all_bytes(pc, 0, 0x10000, 0)) << "both pages cleared";
  auto frame = pc.scanout();
  EXPECT_EQ(frame.width, 720);
  EXPECT_EQ(frame.height, 348);
}

TEST(Hercules, HercclsClearsPageZeroOnly) {
  Machine pc{Profile::Hercules};
  display::GRAPHMODE(pc, {});
  // Filled after the switch, because GRAPHMODE clears both pages.
  fill_card(pc, 0x77);
  const uint64_t outs = pc.ports().out_count();
  display::HERCCLS(pc, {});
  EXPECT_EQ(pc.ports().out_count(), outs) << "no port written";
  EXPECT_TRUE(all_bytes(pc, 0, 0x8000, 0));
  EXPECT_TRUE(all_bytes(pc, 0x8000, 0x10000, 0x77));
  EXPECT_TRUE(display::ISHGMODE(pc, {}));
}

TEST(Hercules, TextmodeBlanksTheTextScreen) {
  Machine pc{Profile::Hercules};
  display::GRAPHMODE(pc, {});
  fill_card(pc, 0x77);
  // The column count in the BIOS data area is set wrong on purpose, so the 80 read below can only
  // come from TEXTMODE.
  pc.memory().write16(0x40, 0x4A, 40);
  display::TEXTMODE(pc, {});
  EXPECT_FALSE(display::ISHGMODE(pc, {}));
  EXPECT_EQ(pc.memory().read16(0x40, 0x4A), 80);
  const auto card = card_memory(pc);
  bool blank = true;
  // A blank cell is a space with attribute 7. The whole 32 KB page is checked, not just the 4000
  // bytes that 80 x 25 cells show.
  for (uint32_t off = 0; off < 0x8000; off += 2) blank &= card[off] == 0x20 && card[off + 1] == 0x07;
  EXPECT_TRUE(blank);
  EXPECT_TRUE(all_bytes(pc, 0x8000, 0x10000, 0x77)) << "page 1 not touched";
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
    // The wait that ran out must not leave interrupts off.
    EXPECT_TRUE(pc.interrupts_enabled());
  }
}

// Sits between the bus and the Hercules card and records every port access, with the state of
// the interrupt flag at that moment.
class HerculesPortLog : public platform::PortDevice {
 public:
  struct Access {
    bool out;
    uint16_t port;
    uint8_t value;
    bool interrupts;
  };

  explicit HerculesPortLog(Machine& pc) : pc_(pc), card_(dynamic_cast<platform::Hercules&>(pc.adapter())) {
    route(this);
  }
  // Gives the ports back to the card. The recorder has to go before its Machine does, which holds
  // when it is declared after it, since locals are destroyed in reverse order.
  ~HerculesPortLog() override { route(&card_); }

  uint8_t in(uint16_t port) override {
    const uint8_t value = card_.in(port);
    log.push_back({false, port, value, pc_.interrupts_enabled()});
    return value;
  }
  void out(uint16_t port, uint8_t value) override {
    log.push_back({true, port, value, pc_.interrupts_enabled()});
    card_.out(port, value);
  }

  // The port writes alone, as (port, value).
  std::vector<std::pair<uint16_t, uint8_t>> outs() const {
    std::vector<std::pair<uint16_t, uint8_t>> v;
    for (const Access& a : log)
      if (a.out) v.emplace_back(a.port, a.value);
    return v;
  }

  std::vector<Access> log;

 private:
  void route(platform::PortDevice* device) {
    // Ports 0x3BC to 0x3BE lie between the two ranges and keep the device they had.
    pc_.ports().map(0x3B0, 0x3BB, device);
    pc_.ports().map(0x3BF, 0x3BF, device);
  }
  Machine& pc_;
  platform::Hercules& card_;
};

// Bit 7 of every status read in [from, to) as '0'/'1', and whether any other access lies there.
std::string status_bits(const std::vector<HerculesPortLog::Access>& log, size_t from, size_t to,
                        bool* only_status_reads) {
  std::string bits;
  *only_status_reads = true;
  for (size_t i = from; i < to; ++i) {
    if (log[i].out || log[i].port != 0x3BA) *only_status_reads = false;
    else bits += (log[i].value & 0x80) ? '1' : '0';
  }
  return bits;
}

size_t count_falls(const std::string& bits) {
  size_t falls = 0;
  // A fall is a 1 followed directly by a 0: "110100" has two. Strings of fewer than two bits give
  // 0.
  for (size_t i = 1; i < bits.size(); ++i) falls += bits[i - 1] == '1' && bits[i] == '0';
  return falls;
}

// The outputs of a mode switch: configuration, mode control, the 16 CRT registers, and after the
// frame wait the final mode control value.
std::vector<std::pair<uint16_t, uint8_t>> mode_switch_outs(uint8_t config, uint8_t control,
                                                           const std::array<uint8_t, 16>& crtc, uint8_t final_control) {
  std::vector<std::pair<uint16_t, uint8_t>> v{{0x3BF, config}, {0x3B8, control}};
  // Each register takes an index write and then a data write, so the list has 2 + 32 + 1 = 35
  // entries.
  for (uint8_t r = 0; r < 16; ++r) {
    v.emplace_back(0x3B4, r);
    v.emplace_back(0x3B5, crtc[r]);
  }
  v.emplace_back(0x3B8, final_control);
  return v;
}

// Between the CRT load and the last mode control write only the status is read, and the wait
// ends on the read that shows the fifth change of bit 7 from 1 to 0.
void expect_frame_wait_before_last_out(const HerculesPortLog& spy) {
  const auto& log = spy.log;
  ASSERT_FALSE(log.empty());
  ASSERT_TRUE(log.back().out);
  // Searches back from the end for the last CRT data write; what lies between it and the final
  // entry is the frame wait.
  size_t last_crtc = log.size() - 1;
  while (last_crtc > 0 && !(log[last_crtc].out && log[last_crtc].port == 0x3B5)) --last_crtc;
  bool only_status = false;
  const std::string bits = status_bits(log, last_crtc + 1, log.size() - 1, &only_status);
  EXPECT_TRUE(only_status);
  EXPECT_EQ(count_falls(bits), 5u) << bits.size() << " status reads";
  // With fewer than two bits the position given to substr would wrap below zero. A failed ASSERT
  // leaves only this helper, not the test that called it.
  ASSERT_GE(bits.size(), 2u);
  EXPECT_EQ(bits.substr(bits.size() - 2), "10") << "the wait ends at the fifth change";
}

TEST(HerculesPorts, GraphmodeProgramsTheCardAndWaitsFiveFrames) {
  Machine pc{Profile::Hercules};
  HerculesPortLog spy(pc);
  display::GRAPHMODE(pc, {});
  // Mode control goes from 0x22 to 0x2A: bit 3, which turns the video on, is added only after the
  // wait. The registers give 0x2D = 45 words of 16 pixels, 720 across, and 0x57 = 87 rows of 3 + 1
  // lines, 348 down.
  EXPECT_EQ(spy.outs(), mode_switch_outs(0x03, 0x22,
                                         {0x35, 0x2D, 0x2E, 0x07, 0x5B, 0x02, 0x57, 0x57, 0x02, 0x03, 0x00, 0x00, 0x00,
                                          0x00, 0x00, 0x00},
                                         0x2A));
  expect_frame_wait_before_last_out(spy);
}

TEST(HerculesPorts, TextmodeProgramsTheCardAndWaitsFiveFrames) {
  Machine pc{Profile::Hercules};
  display::GRAPHMODE(pc, {});
  HerculesPortLog spy(pc);
  display::TEXTMODE(pc, {});
  // 0x50 = 80 columns of 9 pixels make 720, and 0x19 = 25 rows of 0x0D + 1 = 14 lines make 350.
  EXPECT_EQ(spy.outs(), mode_switch_outs(0x00, 0x00,
                                         {0x61, 0x50, 0x52, 0x0F, 0x19, 0x06, 0x19, 0x19, 0x02, 0x0D, 0x0B, 0x0C, 0x00,
                                          0x00, 0x00, 0x00},
                                         0x08));
  expect_frame_wait_before_last_out(spy);
}

// Clear the latch; bit 7 to 0, then to 1; with interrupts off, to 0 again and set the latch;
// interrupts on; then registers 16 and 17.
TEST(HerculesPorts, GraphicsTestLatchesRightAfterTheChangeWithInterruptsOff) {
  Machine pc{Profile::Hercules};
  display::GRAPHMODE(pc, {});
  HerculesPortLog spy(pc);
  EXPECT_TRUE(display::ISHGMODE(pc, {}));
  const auto& log = spy.log;
  ASSERT_FALSE(log.empty());
  EXPECT_TRUE(log[0].out && log[0].port == 0x3BB);
  size_t set = 0;
  while (set < log.size() && !(log[set].out && log[set].port == 0x3B9)) ++set;
  ASSERT_LT(set, log.size()) << "the latch is set";
  EXPECT_FALSE(log[set].interrupts);
  // Walks back from the latch write to the first access of the unbroken run made with interrupts
  // off.
  size_t cli = set;
  while (cli > 0 && !log[cli - 1].interrupts) --cli;
  bool only_status = false;
  const std::string before = status_bits(log, 1, cli, &only_status);
  EXPECT_TRUE(only_status);
  // The single 1 at the end means that interrupts went off right after the first 1 that followed a
  // 0, as in "11001".
  EXPECT_TRUE(std::regex_match(before, std::regex("1*0+1"))) << before;
  const std::string during = status_bits(log, cli, set, &only_status);
  EXPECT_TRUE(only_status);
  // Exactly one 0: a second would mean that the latch was set later than the read that saw the
  // change.
  EXPECT_TRUE(std::regex_match(during, std::regex("1*0"))) << during;
  std::vector<std::pair<uint16_t, uint8_t>> after;
  for (size_t i = set + 1; i < log.size(); ++i) {
    EXPECT_TRUE(log[i].interrupts) << "interrupts back on before the registers are read";
    if (log[i].out) after.emplace_back(log[i].port, log[i].value);
  }
  EXPECT_EQ(after, (std::vector<std::pair<uint16_t, uint8_t>>{{0x3B4, 16}, {0x3B4, 17}}));
  // Two index writes and two data reads follow the latch write, at set + 1 to set + 4, so the log
  // has set + 5 entries.
  EXPECT_EQ(log.size(), set + 5) << "two register reads";
}

TEST(Scrnprnt, PrintsTheScreen) {
  test_support::TempDir dir;
  auto options = Machine::options_for(Profile::Vga);
  options.printer = std::make_shared<host::FilePrinter>(dir.path());
  Machine pc{options};
  display::SCRNPRNT(pc, {});
  EXPECT_EQ(test_support::list_dir(dir.path()), std::vector<std::string>{"PRINT001.PNG"});
}

}  // namespace
