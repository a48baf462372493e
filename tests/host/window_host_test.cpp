#if MAVROK_HAVE_SDL2
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>

#include "host/common/display_host.h"
#include "support/temp_dir.h"
#include "support/x_display.h"

namespace {

using test_support::VirtualDisplay;

// The window appears once and stays: no window mapped and then replaced by another (as SDL does
// with a window already shown when its renderer needs other window flags), which a window
// manager, and a test that found the first, would take for the program's window.
TEST(WindowHostStartUp, OneWindowIsMappedAndStays) {
  if (!test_support::have_program("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  VirtualDisplay x;
  if (!x.ok()) GTEST_SKIP() << x.why_not();
  // Watching starts before the host exists, so that a short-lived first window is counted too.
  test_support::TopLevelWatch watch(x);
  ::setenv("DISPLAY", x.name().c_str(), 1);
  std::unique_ptr<host::Display> host = host::make_window_host();
  ASSERT_NE(host, nullptr);
  const test_support::TopLevelWatch::Counts counts = watch.counts();
  EXPECT_EQ(counts.mapped, 1);
  EXPECT_EQ(counts.mapped_then_destroyed, 0);
  // Close the window while its server still runs; x is destroyed only at the end of the test.
  host.reset();
  ::unsetenv("DISPLAY");
}

// SDL wakes its waiting thread with an event sent to the window over a second connection, which
// the server may take after the window is gone at the end; that error does not end the program.
TEST(WindowHostStartUp, AnEventForAWindowGoneMeanwhileEndsNothing) {
  if (!test_support::have_program("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  VirtualDisplay x;
  if (!x.ok()) GTEST_SKIP() << x.why_not();
  ::setenv("DISPLAY", x.name().c_str(), 1);
  std::unique_ptr<host::Display> host = host::make_window_host();
  ASSERT_NE(host, nullptr);
  EXPECT_TRUE(test_support::send_event_to_destroyed_window(x)) << "still running";
  host.reset();
  ::unsetenv("DISPLAY");
}

// The window host driven directly with a modelled PC, under a virtual X server.
class WindowHost : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip here leaves SetUp at once and the test body does not run. TearDown still does, so it
    // has to cope with a null host_.
    for (const char* tool : {"Xvfb", "xdotool", "import"}) {
      if (!test_support::have_program(tool)) GTEST_SKIP() << tool << " is not installed";
    }
    x_ = std::make_unique<VirtualDisplay>();
    if (!x_->ok()) GTEST_SKIP() << x_->why_not();
    ::setenv("DISPLAY", x_->name().c_str(), 1);
    host_ = host::make_window_host();
    ASSERT_NE(host_, nullptr);
    // The machine gets a plain pointer and host_ keeps the ownership, so the machine must not use
    // its host once TearDown has reset it.
    pc_.set_host(host_.get());
    window_ = x_->find_window("MAVROK");
    ASSERT_FALSE(window_.empty());
  }
  void TearDown() override {
    host_.reset();
    ::unsetenv("DISPLAY");
  }

  // Mode 0x13 with bands of the 16 standard colours: 20 pixels wide, 25 lines high.
  bool draw_bands() {
    platform::Regs r;
    r.ax = 0x0013;
    pc_.int10(r);
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) pc_.memory().write8(0xA000, uint16_t(y * 320 + x), uint8_t((x / 20 + y / 25) % 16));
    }
    platform::Frame f = pc_.scanout();
    // False while the mode is not shown. The two points lie in different bands: 25 / 20 gives
    // colour 1, 0 / 20 gives colour 0.
    return f.width == 320 && f.height == 200 && f.at(25, 0) != f.at(0, 0);
  }

  // Empties the queue, so each call reports just the bytes that arrived since the one before.
  // Return followed by Home reads "13 0 71 ".
  std::string keys_queued() {
    std::string s;
    while (auto b = pc_.keyboard().pop()) s += std::to_string(*b) + " ";
    return s;
  }

  platform::Machine pc_{platform::Profile::Svga};
  std::unique_ptr<VirtualDisplay> x_;
  std::unique_ptr<host::Display> host_;
  std::string window_;
  test_support::TempDir dir_;
};

TEST_F(WindowHost, ShowsTheScreenScaledTo4x3AsSoonAsARoutineReturns) {
  if (!draw_bands()) GTEST_SKIP() << "mode 0x13 does not show yet";
  pc_.routine_returned();
  // No idle call comes before this capture: the picture must already be in the window when
  // routine_returned comes back.
  platform::Frame shot = x_->capture(window_, dir_ / "shot.png");
  ASSERT_GT(shot.width, 0);
  // Cross-multiplied to test 4:3 without rounding: 640 by 480 gives 1920 on both sides.
  EXPECT_EQ(shot.width * 3, shot.height * 4);
  test_support::FrameMatch m = test_support::match_in_window(pc_.scanout(), shot);
  EXPECT_TRUE(m.good()) << m.matching << " of " << m.compared;

  // A resized window letterboxes the picture: black bars, the picture centred.
  ASSERT_TRUE(x_->resize(window_, 820, 480));
  // The new size reaches the host as an event, so each try lets the host run and then takes a
  // fresh picture of the window.
  EXPECT_TRUE(test_support::eventually([&] {
    host_->idle(pc_, 50, true);
    shot = x_->capture(window_, dir_ / "wide.png");
    m = test_support::match_in_window(pc_.scanout(), shot);
    return shot.width == 820 && m.good();
  })) << shot.width
      << " wide, " << m.matching << " of " << m.compared;
  // At 480 high a 4:3 picture is 640 wide, which leaves (820 - 640) / 2 = 90 black columns on each
  // side. Columns 10 and 809 lie well inside the two bars.
  EXPECT_EQ(shot.at(10, 240), (platform::Rgb{0, 0, 0}));
  EXPECT_EQ(shot.at(809, 240), (platform::Rgb{0, 0, 0}));
}

TEST_F(WindowHost, TitleNamesThePicture) {
  EXPECT_EQ(x_->window_title(window_), "MAVROK");
  host_->picture_shown(pc_, "BILD.PCX", "BILD.PCX");
  EXPECT_EQ(x_->window_title(window_), "MAVROK \u2013 BILD.PCX");
  // A name's controls are shown, not handed to the window system.
  host_->picture_shown(pc_, "A\x1b]0;X\a\t.PCX", "A03X~1.PCX");
  EXPECT_EQ(x_->window_title(window_), "MAVROK \u2013 A\\033]0;X\\a\\t.PCX");
  host_->note("converted to B\nC.OGF");
  EXPECT_EQ(x_->window_title(window_), "MAVROK \u2013 A\\033]0;X\\a\\t.PCX \u2013 converted to B\\nC.OGF");
}

TEST_F(WindowHost, KeysArriveAsDosConsoleInput) {
  ASSERT_TRUE(x_->send_keys(window_, "Return BackSpace Home End Prior Next p P c shift+c ctrl+c Escape"));
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // Keys without a character arrive as two bytes, 0 and then the scan code: Home is 0 71, Next is
  // 0 81. Shift+c gives 67, and Ctrl+C gives the control character 3.
  std::string expected = "13 8 0 71 0 79 0 73 0 81 112 80 99 67 3 27 ";
  std::string got;
  // Stops on length, not on content, so a wrong key ends in a readable mismatch below rather than
  // in a wait for the full five seconds.
  while (got.size() < expected.size() && std::chrono::steady_clock::now() < until) {
    host_->idle(pc_, 100, true);
    got += keys_queued();
  }
  EXPECT_EQ(got, expected);
}

TEST_F(WindowHost, ClosingTheWindowIsEscAtEveryLaterWait) {
  ASSERT_TRUE(x_->request_close(window_));
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (pc_.keyboard().empty() && std::chrono::steady_clock::now() < until) host_->idle(pc_, 100, false);
  EXPECT_EQ(keys_queued(), "27 ");
  // The first Esc was taken out of the queue just above, so a second 27 can only come from this
  // new wait.
  host_->idle(pc_, 100, false);
  EXPECT_EQ(keys_queued(), "27 ");
}

TEST_F(WindowHost, AWaitWithoutKeysReturnsWithinItsTime) {
  auto start = std::chrono::steady_clock::now();
  host_->idle(pc_, 200, true);
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_TRUE(pc_.keyboard().empty());
  // Far above the 200 ms asked for, so that a busy machine does not fail the test, yet short
  // enough to catch a wait that hangs.
  EXPECT_LT(took, std::chrono::seconds(2));
}

}  // namespace
#endif
