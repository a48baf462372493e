// build/mavrok --display=window under a virtual X server, driven by xdotool.
#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <optional>
#include <ostream>

#include "host/png/png.h"
#include "support/child_process.h"
#include "support/pcx_fixture.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "support/x_display.h"

namespace {

using test_support::ChildProcess;
using test_support::VirtualDisplay;

// Gives each test a virtual X display of its own and a working directory for the program. The test
// talks to the program only from outside: keys and close requests go in through the display, while
// titles, captured pixels, files and the exit code come back. The child process is a local of the
// test body, so it is gone before the display is destroyed.
class WindowDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip here leaves out the test body, but TearDown still runs, so it must not count on a
    // display or a started program.
    if (const std::string why = test_support::window_tests_unavailable(); !why.empty()) GTEST_SKIP() << why;
    x_ = std::make_unique<VirtualDisplay>(1280, 1024);
    if (!x_->ok()) GTEST_SKIP() << x_->why_not();
  }

  // A 320 x 200 picture for mode 0x13; shade tells pictures apart.
  void put_picture(const std::string& name, int shade) {
    // The size fills mode 0x13 exactly.
    test_support::write_file(dir_ / name, test_support::pcx_8bit(test_support::test_blocks_8bit(320, 200, shade)));
  }

  // The binary's path is made absolute because the child runs in the temporary directory, where a
  // relative path would lead elsewhere. DISPLAY points it to the virtual server, and its standard
  // error goes to a file for TearDown.
  std::unique_ptr<ChildProcess> start(const std::vector<std::string>& args) {
    std::vector<std::string> all{"--display=window"};
    all.insert(all.end(), args.begin(), args.end());
    return std::make_unique<ChildProcess>(std::filesystem::absolute(test_support::mavrok_binary()), all, dir_.path(),
                                          std::vector<std::string>{"DISPLAY=" + x_->name()}, errors_.path() / "stderr");
  }

  void TearDown() override {
    std::vector<uint8_t> said = test_support::read_file(errors_.path() / "stderr");
    // Shows what the program said only when the test failed; the temporary directories are members
    // and still exist at this point.
    if (HasFailure() && !said.empty()) std::cerr << "standard error:\n" << std::string(said.begin(), said.end());
  }

  // Waits until the window's title is the given one.
  bool title_becomes(const std::string& id, const std::string& title, int timeout_ms = 8000) {
    return test_support::eventually([&] { return x_->window_title(id) == title; }, timeout_ms);
  }

  static bool appears(const std::filesystem::path& path, int timeout_ms = 8000) {
    return test_support::eventually([&] { return std::filesystem::exists(path); }, timeout_ms);
  }

  // The screenshot once it is there and whole (it may still be being written when it appears).
  static std::optional<platform::Frame> screenshot(const std::filesystem::path& path) {
    std::optional<platform::Frame> frame;
    // Each try overwrites frame, so a half-written file leaves nullopt and the next try reads it
    // afresh. After the time limit the answer is nullopt, which callers have to check.
    test_support::eventually([&] { return (frame = host::read_png(path)).has_value(); });
    return frame;
  }

  // Waits until the window shows the frame; the last comparison is in match.
  bool window_shows(const std::string& id, const platform::Frame& frame, test_support::FrameMatch& match) {
    // Drawing lags behind the title and the screenshot file, so the window is captured again on
    // each try; match keeps the last figures for the failure message.
    return test_support::eventually([&] {
      match = test_support::match_in_window(frame, x_->capture(id, dir_ / "window.png"));
      return match.good();
    });
  }

  std::unique_ptr<VirtualDisplay> x_;
  test_support::TempDir dir_;
  test_support::TempDir errors_;  // apart, so that the program's directory holds only its own files
};

// One screen mode to run: the name becomes part of the test's name, the mode is passed on the
// command line as it stands, and status is the exit code expected after Esc.
struct ModeCase {
  const char* name;
  const char* mode;
  int status;  // a text mode shows no picture
};
// GoogleTest finds this by argument-dependent lookup and prints the name; otherwise it would dump
// the bytes of the struct.
void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

class WindowDisplayModes : public WindowDisplay, public ::testing::WithParamInterface<ModeCase> {};

// Whatever the mode's resolution, the window shows the screenshot's picture as a 4:3 picture.
TEST_P(WindowDisplayModes, ShowsWhatTheScreenshotShowsAndEndsOnEsc) {
  put_picture("BILD.PCX", 0);
  // No display time is given, so the picture stands still until Esc and the capture can be
  // compared at leisure with the screenshot of the same wait.
  auto run = start({"--screenshots=shots", "BILD.PCX", "3", GetParam().mode});
  std::string id = x_->find_window("MAVROK");
  ASSERT_FALSE(id.empty());
  auto shot = screenshot(dir_ / "shots" / "0001.png");
  ASSERT_TRUE(shot);
  test_support::FrameMatch m;
  EXPECT_TRUE(window_shows(id, *shot, m)) << m.matching << " of " << m.compared << " pixels match";

  EXPECT_TRUE(x_->send_keys(id, "Escape"));
  EXPECT_EQ(run->wait_exit(10000), GetParam().status);
}

// The modes are decimal: 19 is 0x13, 18 is 0x12 and 257 is 0x101. GoogleTest allows only letters,
// digits and underscores in the generated names.
INSTANTIATE_TEST_SUITE_P(Modes, WindowDisplayModes,
                         ::testing::Values(ModeCase{"Mode13h_320x200", "19", 0}, ModeCase{"Mode12h_640x480", "18", 0},
                                           ModeCase{"Vesa101h_640x480", "257", 0},
                                           ModeCase{"Text80x25_720x400", "3", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowDisplay, TheViewersKeysFromTheRealKeyboard) {
  put_picture("A.PCX", 0);
  put_picture("B.PCX", 100);
  // Time 0 keeps each picture until a key comes, and type 6 makes C write an OGF file.
  auto run = start({"*.PCX", "3", "19", "0", "6"});
  std::string id = x_->find_window("MAVROK");
  ASSERT_FALSE(id.empty());
  const std::string a = "MAVROK \u2013 A.PCX", b = "MAVROK \u2013 B.PCX";
  ASSERT_TRUE(title_becomes(id, a));
  struct Step {
    const char* key;
    const std::string& title;
  };
  // X calls PgDn "Next" and PgUp "Prior". With two pictures each key switches to the other one, so
  // every step shows as a change of title, and the last step ends on A, which the prints and
  // conversions below expect.
  for (const Step& s :
       {Step{"Return", b}, Step{"BackSpace", a}, Step{"End", b}, Step{"Home", a}, Step{"Next", b}, Step{"Prior", a}}) {
    EXPECT_TRUE(x_->send_keys(id, s.key)) << s.key;
    EXPECT_TRUE(title_becomes(id, s.title)) << s.key;
  }
  EXPECT_TRUE(x_->send_keys(id, "p"));
  EXPECT_TRUE(appears(dir_ / "PRINT001.PNG")) << "P prints the screen";
  EXPECT_TRUE(title_becomes(id, a + " \u2013 printed to PRINT001.PNG")) << "the note after P";
  EXPECT_TRUE(x_->send_keys(id, "c"));
  EXPECT_TRUE(appears(dir_ / "A.OGF")) << "C converts to type 6";
  EXPECT_TRUE(title_becomes(id, a + " \u2013 converted to A.OGF")) << "the note after C";
  // The note is temporary: the plain title must come back without a key.
  EXPECT_TRUE(title_becomes(id, a)) << "the note goes after a few seconds";
  EXPECT_TRUE(x_->send_keys(id, "Escape"));
  EXPECT_EQ(run->wait_exit(10000), 0);
}

TEST_F(WindowDisplay, ClosingTheWindowEndsTheProgram) {
  put_picture("BILD.PCX", 0);
  auto run = start({"BILD.PCX", "3", "19"});
  std::string id = x_->find_window("MAVROK");
  ASSERT_FALSE(id.empty());
  // Waits until the picture is up, so the close request meets a viewer that is waiting for a key.
  ASSERT_TRUE(title_becomes(id, "MAVROK \u2013 BILD.PCX"));
  ASSERT_TRUE(x_->request_close(id));
  EXPECT_EQ(run->wait_exit(10000), 0);
}

// The name is too long for 8.3 and contains a space. Title and note must use it as it is on disk,
// and the converted file takes its lower-case extension too.
TEST_F(WindowDisplay, TheTitleNamesTheHostFileNotItsAlias) {
  put_picture("nb_8bit grey.pcx", 0);
  auto run = start({"*.PCX", "3", "19", "0", "6"});
  std::string id = x_->find_window("MAVROK");
  ASSERT_FALSE(id.empty());
  ASSERT_TRUE(title_becomes(id, "MAVROK \u2013 nb_8bit grey.pcx"));
  EXPECT_TRUE(x_->send_keys(id, "c"));
  EXPECT_TRUE(title_becomes(id, "MAVROK \u2013 nb_8bit grey.pcx \u2013 converted to nb_8bit grey.ogf"));
  EXPECT_TRUE(x_->send_keys(id, "Escape"));
  EXPECT_EQ(run->wait_exit(10000), 0);
}

TEST_F(WindowDisplay, ASlideShowRedrawsWithoutAnyInput) {
  put_picture("A.PCX", 0);
  put_picture("B.PCX", 100);
  // One second per picture and no key: the change to B has to reach the window by the timer alone.
  auto run = start({"--screenshots=shots", "*.PCX", "3", "19", "1"});
  std::string id = x_->find_window("MAVROK");
  ASSERT_FALSE(id.empty());
  ASSERT_TRUE(title_becomes(id, "MAVROK \u2013 B.PCX"));
  auto second = screenshot(dir_ / "shots" / "0002.png");
  ASSERT_TRUE(second);
  test_support::FrameMatch m;
  // The comparison has to succeed while B is still up, since the window goes when its second runs
  // out.
  EXPECT_TRUE(window_shows(id, *second, m)) << m.matching << " of " << m.compared << " pixels match";
  EXPECT_EQ(run->wait_exit(10000), 0);
}

}  // namespace
