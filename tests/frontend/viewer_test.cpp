#include <gtest/gtest.h>

#include "frontend_run.h"
#include "platform/bios/video_bios.h"
#include "platform/dos/calls.h"
#include "support/screen.h"

using frontend_test::put_small_pcx;
using frontend_test::RemovingHost;
using frontend_test::run;
using test_support::TestPc;

namespace {

namespace scan = platform::scan;

// Three pictures A, B, C in mode 0x13.
struct ThreePictures : TestPc {
  ThreePictures() {
    put_small_pcx(*this, "A.PCX", 0);
    put_small_pcx(*this, "B.PCX", 1);
    put_small_pcx(*this, "C.PCX", 2);
  }
  std::vector<std::string> view(const std::vector<std::string>& words = {"*.PCX", "3", "19"}) {
    run(*this, words);
    return host.shown;
  }
};

using Names = std::vector<std::string>;

TEST(ViewingKeys, EnterAndPgDnGoOnEscEnds) {
  ThreePictures t;
  t.type("\r");
  t.type_extended(scan::kPgDn);
  EXPECT_EQ(t.view(), (Names{"A.PCX", "B.PCX", "C.PCX"})) << "the third wait gets Esc";
  EXPECT_EQ(t.host.waits.size(), 3u);
  EXPECT_EQ(test_support::bios_mode(*t.pc), 3);
}

TEST(ViewingKeys, EscEndsAtOnce) {
  ThreePictures t;
  t.type("\x1b\r");
  EXPECT_EQ(t.view(), Names{"A.PCX"});
  EXPECT_EQ(t.host.waits.size(), 1u);
  EXPECT_FALSE(t.pc->keyboard().empty()) << "the Enter after Esc is never read";
}

TEST(ViewingKeys, BackspaceOnTheFirstPictureRedrawsNothing) {
  ThreePictures t;
  t.type("\b");
  t.type_extended(scan::kPgUp);
  t.type("\r\b");
  EXPECT_EQ(t.view(), (Names{"A.PCX", "B.PCX", "A.PCX"}));
  ASSERT_EQ(t.host.waits.size(), 5u) << "Backspace and PgUp on A each start a new wait round";
  EXPECT_EQ(t.host.waits[2].pictures_so_far, 1u);
}

TEST(ViewingKeys, HomeRedrawsTheFirstAndEndJumpsToTheLast) {
  ThreePictures t;
  t.type_extended(scan::kHome);
  t.type_extended(scan::kEnd);
  t.type_extended(scan::kEnd);
  t.type("\r");
  EXPECT_EQ(t.view(), (Names{"A.PCX", "A.PCX", "C.PCX", "C.PCX"}));
}

TEST(ViewingKeys, CtrlLettersActAsTheirKeys) {
  ThreePictures t;
  t.type("\x06\x01\x03\x12\x1b");  // Ctrl+F (End), Ctrl+A (Home), Ctrl+C (PgDn), Ctrl+R (PgUp), Esc
  EXPECT_EQ(t.view(), (Names{"A.PCX", "C.PCX", "A.PCX", "B.PCX", "A.PCX"}));
}

TEST(ViewingKeys, OtherKeysAreIgnored) {
  ThreePictures t;
  t.type("xX 7");
  t.type_extended(scan::kF1);
  t.type_extended(scan::kLeft);
  t.type("\x1b");
  EXPECT_EQ(t.view(), Names{"A.PCX"});
  EXPECT_EQ(t.host.waits.size(), 7u);
}

TEST(ViewingKeys, PPrintsTheScreenAndTheWaitGoesOn) {
  ThreePictures t;
  t.type("Pp\x1b");
  EXPECT_EQ(t.view(), Names{"A.PCX"});
  EXPECT_EQ(t.host.waits.size(), 3u);
  EXPECT_TRUE(std::filesystem::exists(t.file("PRINT001.PNG")));
  EXPECT_TRUE(std::filesystem::exists(t.file("PRINT002.PNG")));
}

TEST(ViewingLoop, ModeIsSetAgainForEveryPicture) {
  ThreePictures t;
  t.type("\r\r");
  t.view({"*.PCX", "3", "19"});
  ASSERT_EQ(t.host.waits.size(), 3u);
  for (const auto& w : t.host.waits) EXPECT_EQ(w.bios_mode, 0x13);
}

TEST(ViewingLoop, AVanishedFileIsPassedOverWithoutTitle) {
  ThreePictures t;
  // The list is built before the first picture; B vanishes while A is shown.
  RemovingHost host;
  host.gone = t.file("B.PCX");
  t.pc->set_host(&host);
  t.type("\r\r\r");
  run(t, {"*.PCX", "3", "19"});
  EXPECT_EQ(host.shown, (Names{"A.PCX", "C.PCX"}));
  EXPECT_EQ(host.waits.size(), 3u) << "the passed-over entry still gets its key wait";
}

TEST(ViewingLoop, UnknownTypeEndsAfterTheFirstTitleWithoutWait) {
  for (const char* type : {"4", "5", "8", "-1", "3.5", "255"}) {
    TestPc t;
    test_support::write_file(t.file("A.PCX"), {});
    struct Spy : test_support::ScriptHost {
      std::string title;
      int mode = -1;
      void routine_returned(platform::Machine& pc) override {
        if (test_support::bios_mode(pc) == 1 && title.empty()) title = test_support::text_row(pc, 24);
      }
    } spy;
    t.pc->set_host(&spy);
    run(t, {"A.PCX", type, "1"});
    EXPECT_TRUE(spy.waits.empty()) << type;
    EXPECT_EQ(spy.title, "          BILD: A.PCX") << type;
    EXPECT_EQ(test_support::bios_mode(*t.pc), 3) << type;
  }
}

TEST(ViewingLoop, NonNumericTypeReadsAsZero) {
  TestPc t;
  put_small_pcx(t, "A.PCX");
  run(t, {"A.PCX", "abc", "19"});
  EXPECT_EQ(t.host.waits.size(), 1u) << "type 0 is a picture type: the key wait runs";
}

TEST(ViewingLoop, HerculesGraphicsOnAHerculesCard) {
  for (const char* vmode : {"HG", "hg", "Hgx"}) {
    TestPc t(platform::Profile::Hercules);
    test_support::write_file(t.file("A.PCX"), {});
    run(t, {"A.PCX", "3", vmode});
    ASSERT_EQ(t.host.waits.size(), 1u);
    EXPECT_EQ(t.host.waits[0].bios_mode, 7);
    // After the end sequence the card is back in text: the text memory holds blanks.
    EXPECT_EQ(t.pc->memory().read16(0xB000, 0), 0x0720) << vmode;
  }
}

TEST(ViewingLoop, HgWithoutHerculesCardSetsMode0) {
  TestPc t(platform::Profile::Vga);
  test_support::write_file(t.file("A.PCX"), {});
  run(t, {"A.PCX", "3", "HG"});
  ASSERT_EQ(t.host.waits.size(), 1u);
  EXPECT_EQ(t.host.waits[0].bios_mode, 0);
}

int current_vesa_mode(platform::Machine& pc) {
  platform::Regs r;
  r.ax = 0x4F03;
  pc.int10(r);
  return r.ax == 0x004F ? r.bx & 0x7FFF : -1;
}

TEST(ViewingLoop, VesaModeForEveryPictureAndLowByteWithoutVesa) {
  {
    ThreePictures t;
    struct Spy : test_support::ScriptHost {
      std::vector<int> vesa_modes;
      void key_wait_started(platform::Machine& pc) override { vesa_modes.push_back(current_vesa_mode(pc)); }
    } spy;
    t.pc->set_host(&spy);
    t.type("\r\r");
    run(t, {"*.PCX", "3", "257"});
    EXPECT_EQ(spy.vesa_modes, (std::vector<int>{0x101, 0x101, 0x101}));
  }
  {
    TestPc t(platform::Profile::Vga);
    test_support::write_file(t.file("A.PCX"), {});
    run(t, {"A.PCX", "3", "257"});
    ASSERT_EQ(t.host.waits.size(), 1u);
    EXPECT_EQ(t.host.waits[0].bios_mode, 1) << "VIMODE takes the low byte of 257";
  }
}

TEST(DisplayTime, SlideShowRunsToItsEndOnTheClock) {
  ThreePictures t;
  const uint32_t start = t.clock->now().total_hundredths();
  run(t, {"*.PCX", "3", "19", "0.05"});
  EXPECT_EQ(t.host.shown, (Names{"A.PCX", "B.PCX", "C.PCX"}));
  EXPECT_EQ(t.host.waits.size(), 3u);
  const uint32_t elapsed = t.clock->now().total_hundredths() - start;
  EXPECT_GE(elapsed, 15u);
  EXPECT_LE(elapsed, 18u);
}

TEST(DisplayTime, AKeyComesFirstAndPRestartsTheTime) {
  ThreePictures t;
  t.type("P\r");
  const uint32_t start = t.clock->now().total_hundredths();
  run(t, {"*.PCX", "3", "19", "1"});
  EXPECT_EQ(t.host.shown, (Names{"A.PCX", "B.PCX", "C.PCX"}));
  // A: P (no time), Enter (no time); B and C wait one second each.
  const uint32_t elapsed = t.clock->now().total_hundredths() - start;
  EXPECT_GE(elapsed, 200u);
  EXPECT_LE(elapsed, 203u);
}

TEST(DisplayTime, WaitAcrossMidnightEndsOnTime) {
  TestPc t(platform::Profile::Svga, {23, 59, 59, 90});
  put_small_pcx(t, "A.PCX");
  run(t, {"A.PCX", "3", "19", "0.25"});
  EXPECT_EQ(t.host.waits.size(), 1u);
  const uint32_t now = t.clock->now().total_hundredths();
  EXPECT_GE(now, 15u);
  EXPECT_LE(now, 18u);
}

TEST(DisplayTime, ZeroOrNegativeWaitsForAKey) {
  for (const char* time : {"0", "-2", "abc"}) {
    ThreePictures t;
    run(t, {"*.PCX", "3", "19", time});
    EXPECT_EQ(t.host.shown, Names{"A.PCX"}) << "the host answers an unlimited wait with Esc";
    EXPECT_EQ(t.clock->now().total_hundredths(), 12u * 3600 * 100) << time;
  }
}

TEST(DisplayTime, TheWaitDoesNotSpin) {
  TestPc t;
  put_small_pcx(t, "A.PCX");
  run(t, {"A.PCX", "3", "19", "2"});
  EXPECT_GE(t.host.idle_calls, 100);
  EXPECT_LE(t.host.idle_calls, 200) << "about one idle per 10-20 ms of display time";
}

}  // namespace
