/*
 * Tests the viewing loop: which key leads to which picture, which video mode is in force, and how
 * long a picture stays. Keys are typed before the run and the simulated clock supplies the time,
 * so no test waits for a person. The script host records the pictures shown and the state at the
 * key waits; its subclasses step in at callbacks to remove a file or read the display in mid-run.
 * Shown names and waits are counted separately, because a key can start a new wait without drawing
 * a picture.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string_view>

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
  // Different shades give the three files different contents.
  ThreePictures() {
    put_small_pcx(*this, "A.PCX", 0);
    put_small_pcx(*this, "B.PCX", 1);
    put_small_pcx(*this, "C.PCX", 2);
  }
  // Keys must be typed before this call, which returns after the program's end. The default words
  // give no display time, so the waits are ended by keys.
  std::vector<std::string> view(const std::vector<std::string>& words = {"*.PCX", "3", "19"}) {
    run(*this, words);
    return host.shown;
  }
};

using Names = std::vector<std::string>;

// One key typed: an ordinary character or, when `scan` is set, an extended key.
struct Key {
  char text = 0;
  uint8_t scan = 0;
};
std::vector<Key> chars(std::string_view text) {
  std::vector<Key> keys;
  for (const char c : text) keys.push_back({c, 0});
  return keys;
}
Key extended(uint8_t scan) { return {0, scan}; }
std::vector<Key> operator+(std::vector<Key> a, const std::vector<Key>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// waits counts key waits, not pictures: an ignored key and P each use one up. also holds a further
// check and may stay empty.
struct KeyCase {
  const char* what;
  std::vector<Key> keys;  // typed before the run; a wait that finds none left gets Esc
  Names shown;
  size_t waits;
  std::function<void(ThreePictures&)> also = {};
};

// In the Backspace case, waits 1 and 2 take Backspace and PgUp on A without redrawing, wait 3
// takes Enter and shows B, wait 4 takes Backspace and shows A again, and wait 5 gets Esc: three
// pictures, five waits.
TEST(ViewingKeys, EachKeySequenceShowsItsPictures) {
  const KeyCase cases[] = {
      {"Enter and PgDn go on; the third wait gets Esc", chars("\r") + std::vector{extended(scan::kPgDn)},
       Names{"A.PCX", "B.PCX", "C.PCX"}, 3,
       [](ThreePictures& t) { EXPECT_EQ(test_support::bios_mode(*t.pc), 3) << "the end sequence"; }},
      {"Esc ends at once", chars("\x1b\r"), Names{"A.PCX"}, 1,
       [](ThreePictures& t) { EXPECT_FALSE(t.pc->keyboard().empty()) << "the Enter after Esc is never read"; }},
      {"Backspace and PgUp on the first picture redraw nothing, each starts a new wait round",
       chars("\b") + std::vector{extended(scan::kPgUp)} + chars("\r\b"), Names{"A.PCX", "B.PCX", "A.PCX"}, 5,
       [](ThreePictures& t) { EXPECT_EQ(t.host.waits[2].pictures_so_far, 1u); }},
      {"Home redraws the first, End jumps to the last",
       std::vector{extended(scan::kHome), extended(scan::kEnd), extended(scan::kEnd)} + chars("\r"),
       Names{"A.PCX", "A.PCX", "C.PCX", "C.PCX"}, 4},
      {"Ctrl+F (End), Ctrl+A (Home), Ctrl+C (PgDn), Ctrl+R (PgUp) act as their keys", chars("\x06\x01\x03\x12\x1b"),
       Names{"A.PCX", "C.PCX", "A.PCX", "B.PCX", "A.PCX"}, 5},
      {"other keys are ignored",
       chars("xX 7") + std::vector{extended(scan::kF1), extended(scan::kLeft)} + chars("\x1b"), Names{"A.PCX"}, 7},
      {"P prints the screen and the wait goes on", chars("Pp\x1b"), Names{"A.PCX"}, 3,
       [](ThreePictures& t) {
         // The number in the name goes up with each P, so the second print does not replace the
         // first.
         EXPECT_TRUE(std::filesystem::exists(t.file("PRINT001.PNG")));
         EXPECT_TRUE(std::filesystem::exists(t.file("PRINT002.PNG")));
       }},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.what);
    ThreePictures t;
    // A scan code of 0 marks an ordinary character, as scan's default value does.
    for (const Key& key : c.keys) key.scan ? t.type_extended(key.scan) : t.type(std::string(1, key.text));
    EXPECT_EQ(t.view(), c.shown);
    // A wrong count must stop here, because a check in also indexes waits.
    ASSERT_EQ(t.host.waits.size(), c.waits);
    if (c.also) c.also(t);
  }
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
  // The Enters lead from A to the missing B, from B to C, and from C to the end of the list.
  t.type("\r\r\r");
  run(t, {"*.PCX", "3", "19"}, false, &host);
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
        // Mode 1 tells the picture's screen from the text mode 3 of the end sequence. While row 24
        // is empty, title stays empty and the next return reads again; after that the first title
        // is kept.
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

TEST(ViewingLoop, TheModeWordChoosesTheMode) {
  using platform::Profile;
  // HG is no number and so reads as mode 0 where there is no Hercules card; 257 is 0x101, whose
  // low byte is 1.
  const struct {
    Profile profile;
    const char* vmode;
    int bios_mode;
    const char* why;
  } cases[] = {
      {Profile::Hercules, "HG", 7, "Hercules graphics on a Hercules card"},
      {Profile::Hercules, "hg", 7, "the word HG in any case"},
      {Profile::Hercules, "Hgx", 7, "a word beginning with HG"},
      {Profile::Vga, "HG", 0, "HG without a Hercules card sets mode 0"},
      {Profile::Vga, "257", 1, "without VESA, VIMODE takes the low byte of 257"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    TestPc t(c.profile);
    test_support::write_file(t.file("A.PCX"), {});
    run(t, {"A.PCX", "3", c.vmode});
    ASSERT_EQ(t.host.waits.size(), 1u);
    EXPECT_EQ(t.host.waits[0].bios_mode, c.bios_mode);
    // After the end sequence the Hercules card is back in text: the text memory holds blanks.
    if (c.profile == Profile::Hercules) { EXPECT_EQ(t.pc->memory().read16(0xB000, 0), 0x0720); }
  }
}

// Asks the VESA BIOS for the current mode. AX = 0x004F means supported and successful, and any
// other answer gives -1; the mask drops bit 15, a flag and not part of the mode number.
int current_vesa_mode(platform::Machine& pc) {
  platform::Regs r;
  r.ax = 0x4F03;
  pc.int10(r);
  return r.ax == 0x004F ? r.bx & 0x7FFF : -1;
}

TEST(ViewingLoop, VesaModeForEveryPicture) {
  ThreePictures t;
  struct Spy : test_support::ScriptHost {
    std::vector<int> vesa_modes;
    void key_wait_started(platform::Machine& pc) override { vesa_modes.push_back(current_vesa_mode(pc)); }
  } spy;
  t.pc->set_host(&spy);
  t.type("\r\r");
  run(t, {"*.PCX", "3", "257"});
  // 257 is 0x101, here set in full because the adapter has VESA; one entry is recorded at the wait
  // of each picture.
  EXPECT_EQ(spy.vesa_modes, (std::vector<int>{0x101, 0x101, 0x101}));
}

TEST(DisplayTime, SlideShowRunsToItsEndOnTheClock) {
  ThreePictures t;
  const uint32_t start = t.clock->now().total_hundredths();
  run(t, {"*.PCX", "3", "19", "0.05"});
  EXPECT_EQ(t.host.shown, (Names{"A.PCX", "B.PCX", "C.PCX"}));
  EXPECT_EQ(t.host.waits.size(), 3u);
  const uint32_t elapsed = t.clock->now().total_hundredths() - start;
  // Three waits of 0.05 seconds make 15 hundredths; the upper bound leaves one hundredth of
  // overrun per wait.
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
  // B and C take 100 hundredths each. If A had used up its time as well, the sum would be at least
  // 300.
  EXPECT_GE(elapsed, 200u);
  EXPECT_LE(elapsed, 203u);
}

TEST(DisplayTime, WaitAcrossMidnightEndsOnTime) {
  // The clock starts 10 hundredths before midnight and the wait lasts 25, so it must end at 15
  // hundredths of the new day. A plain deadline of 8640015 would never come, since the count
  // returns to 0 at 8640000.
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
    // The clock still stands at noon, where it started, so no display time has run; abc reads as 0
    // and belongs here too.
    EXPECT_EQ(t.clock->now().total_hundredths(), 12u * 3600 * 100) << time;
  }
}

TEST(DisplayTime, TheWaitDoesNotSpin) {
  TestPc t;
  put_small_pcx(t, "A.PCX");
  run(t, {"A.PCX", "3", "19", "2"});
  // Two seconds are 200 hundredths. Fewer than 100 idle calls would mean long sleeps in which a
  // key goes unnoticed, and more than 200 would mean busy polling.
  EXPECT_GE(t.host.idle_calls, 100);
  EXPECT_LE(t.host.idle_calls, 200) << "about one idle per 10-20 ms of display time";
}

}  // namespace
