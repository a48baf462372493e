// build/mavrok --view in a window under a virtual X server: real keys, clicks and a drop.
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <sstream>
#include <memory>
#include <optional>

#include "host/png/png.h"
#include "support/child_process.h"
#include "support/pcx_fixture.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "support/x_display.h"

namespace {

using test_support::ChildProcess;
using test_support::VirtualDisplay;

// How many of the expected picture's pixels the capture shows, centred, within a tolerance.
double centred_match(const platform::Frame& expected, const platform::Frame& capture, int tolerance = 8) {
  // An empty expected picture would leave nothing to compare and divide by zero below; a capture
  // smaller than the picture would be read outside its bounds. Both count as no match.
  if (expected.width <= 0 || capture.width < expected.width || capture.height < expected.height) return 0;
  const int x0 = (capture.width - expected.width) / 2, y0 = (capture.height - expected.height) / 2;
  int64_t matching = 0, compared = 0;
  // Every second pixel of every second line is enough, a quarter of the picture, which keeps the
  // repeated comparisons short.
  for (int y = 0; y < expected.height; y += 2) {
    for (int x = 0; x < expected.width; x += 2) {
      const platform::Rgb a = expected.at(x, y), b = capture.at(x0 + x, y0 + y);
      ++compared;
      matching += std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
    }
  }
  return double(matching) / double(compared);
}

// The frame resampled to w x h, every pixel the nearest source pixel.
platform::Frame nearest(const platform::Frame& f, int w, int h) {
  // The centre of each target pixel is mapped back to the source. From 320 to 640 wide, x = 1
  // gives 3 * 320 / 1280 = 0 and x = 2 gives 5 * 320 / 1280 = 1, so each source pixel appears
  // twice. The products are formed in 64 bits so that they don't overflow.
  platform::Frame out = platform::Frame::blank(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) out.set(x, y, f.at(int(int64_t(2 * x + 1) * f.width / (2 * w)), int(int64_t(2 * y + 1) * f.height / (2 * h))));
  return out;
}

// Gives each test a virtual display and three folders. dir_ is the one the browser pages through,
// so standard error and the reference pictures go to the other two, where they can't turn up among
// its files. The usual course is to put pictures there, start the program, find its window and
// then wait on the title before looking at pixels.
class BrowserWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running, so x_ is usable wherever a body runs.
    if (const std::string why = test_support::window_tests_unavailable(); !why.empty()) GTEST_SKIP() << why;
    x_ = std::make_unique<VirtualDisplay>(1280, 1024);
    if (!x_->ok()) GTEST_SKIP() << x_->why_not();
  }

  void TearDown() override {
    // By now the child process, a local of the test body, is gone, and what it wrote can be read
    // from the file.
    std::vector<uint8_t> said = test_support::read_file(errors_.path() / "stderr");
    if (HasFailure() && !said.empty()) std::cerr << "standard error:\n" << std::string(said.begin(), said.end());
  }

  // A 320 x 200 picture: of 256 colours as PCX, or made into an OGF file by the DOS program; a GX
  // file is an EGA screen's dump, so it is made from 16 colours in mode 13.
  void put_picture(const std::string& name, int shade, int type = 3) {
    // Only type 3 is written under its final name; the others start as MADE.PCX and are converted.
    const std::string pcx = type == 3 ? name : "MADE.PCX";
    std::string mode = "19";
    if (type == 7) {
      test_support::PcxPicture picture;
      picture.width = 320, picture.height = 200;
      // Blocks of 20 x 50 pixels, with the mask keeping the colour within 0 to 15: x = 300, y =
      // 150 and shade 160 give 15 + 3 + 160 = 178, and so colour 2.
      picture.pixel = [shade](int x, int y) { return uint8_t((x / 20 + y / 50 + shade) & 15); };
      for (int i = 0; i < 16; ++i) {
        // The 16 EGA colours: bit 3 brightens all three channels, bits 2, 1 and 0 switch red,
        // green and blue. Colour 4 becomes AA 00 00 and colour 12 becomes FF 55 55.
        const uint8_t low = (i & 8) ? 0x55 : 0, high = (i & 8) ? 0xFF : 0xAA;
        picture.palette16[size_t(3 * i)] = (i & 4) ? high : low;
        picture.palette16[size_t(3 * i + 1)] = (i & 2) ? high : low;
        picture.palette16[size_t(3 * i + 2)] = (i & 1) ? high : low;
      }
      test_support::write_file(dir_ / pcx, test_support::pcx_planar16(picture));
      mode = "13";
    } else {
      test_support::write_file(dir_ / pcx, test_support::pcx_8bit(test_support::test_blocks_8bit(320, 200, shade)));
    }
    if (type == 3) return;
    const auto made = test_support::run_mavrok({"--batch", "--quiet", "MADE.PCX", "3", mode, "0", std::to_string(type)},
                                               dir_.path());
    // A failed ASSERT returns from this helper only, and the calling test goes on without the
    // picture.
    ASSERT_EQ(made.exit_code, 0) << made.err;
    std::filesystem::rename(dir_ / (type == 6 ? "MADE.OGF" : "MADE.GX1"), dir_ / name);
    // The intermediate PCX must go, or the browser would page to it as one more picture.
    std::filesystem::remove(dir_ / pcx);
  }

  std::unique_ptr<ChildProcess> start(const std::vector<std::string>& args) {
    std::vector<std::string> all{"--view", "--display=window"};
    all.insert(all.end(), args.begin(), args.end());
    // The child runs inside dir_, so a relative path to the program would no longer lead to it.
    return std::make_unique<ChildProcess>(std::filesystem::absolute(test_support::mavrok_binary()), all, dir_.path(),
                                          std::vector<std::string>{"DISPLAY=" + x_->name()}, errors_.path() / "stderr");
  }

  bool title_becomes(const std::string& id, const std::string& title, int timeout_ms = 8000) {
    // The title is polled because the window follows a key or click only after some time. It names
    // the picture on show and carries any note, so it also tells when a step is finished.
    return test_support::eventually([&] { return x_->window_title(id) == title; }, timeout_ms);
  }
  static std::string title_of(const std::string& name) { return "MAVROK \u2013 " + name; }

  platform::Frame capture(const std::string& id) { return x_->capture(id, scratch_.path() / "window.png"); }

  // What --to-png writes for the file (with --aspect=4:3 when asked).
  platform::Frame to_png(const std::string& name, bool monitor = false) {
    std::vector<std::string> args{"--to-png=" + (scratch_.path() / "ref").string(), "--quiet"};
    if (monitor) args.push_back("--aspect=4:3");
    args.push_back(name);
    EXPECT_EQ(test_support::run_mavrok(args, dir_.path()).exit_code, 0);
    const std::filesystem::path png = scratch_.path() / "ref" / (std::filesystem::path(name).stem().string() + ".png");
    // A reference that can't be read becomes an empty frame, which centred_match counts as 0 and
    // so can't pass for a match.
    return host::read_png(png).value_or(platform::Frame{});
  }

  // Waits until the window shows the picture centred (at least `fraction` of its pixels).
  bool window_shows(const std::string& id, const platform::Frame& picture, double fraction = 0.99) {
    double last = 0;
    // Captures anew on each try, since the title can change before the picture is drawn. The last
    // share is kept so that a failure can say how close it came.
    const bool shown = test_support::eventually([&] { return (last = centred_match(picture, capture(id))) >= fraction; });
    if (!shown) std::cerr << "last match: " << last << "\n";
    return shown;
  }
  // The same for the whole window filled by the picture's 4:3 shape (as Fit shows a 4:3 screen).
  bool window_fits(const std::string& id, const platform::Frame& picture) {
    test_support::FrameMatch m;
    const bool shown = test_support::eventually(
        [&] { return (m = test_support::match_in_window(picture, capture(id))).good(); });
    if (!shown) std::cerr << m.matching << " of " << m.compared << " pixels match\n";
    return shown;
  }

  std::unique_ptr<VirtualDisplay> x_;
  test_support::TempDir dir_;
  test_support::TempDir errors_;
  test_support::TempDir scratch_;
};

TEST_F(BrowserWindow, NextAndPreviousAcrossThreeTypesPassingOverANonPicture) {
  put_picture("A.PCX", 0);
  put_picture("B.OGF", 80, 6);
  // The name sorts between B.OGF and C.GX1, so going either way between those two has to pass over
  // it.
  test_support::write_file(dir_ / "BA.TXT", {'h', 'i', '\n'});
  put_picture("C.GX1", 160, 7);
  const platform::Frame a = to_png("A.PCX"), b = to_png("B.OGF"), c = to_png("C.GX1");
  ASSERT_TRUE(a.width > 0 && b.width > 0 && c.width > 0);
  auto run = start({"A.PCX"});
  const std::string id = x_->find_window("MAVROK");
  ASSERT_FALSE(id.empty());
  ASSERT_TRUE(title_becomes(id, title_of("A.PCX")));
  EXPECT_TRUE(window_fits(id, a));

  EXPECT_TRUE(x_->send_keys(id, "Right"));
  EXPECT_TRUE(title_becomes(id, title_of("B.OGF")));
  EXPECT_TRUE(window_fits(id, b));
  // BA.TXT is passed over, and the overlay line says so over the picture's foot.
  EXPECT_TRUE(x_->send_keys(id, "space"));
  EXPECT_TRUE(title_becomes(id, title_of("C.GX1") + " \u2013 BA.TXT: passed over, not a picture"));
  const platform::Frame noted = capture(id);
  // The picture as it would fill the window without the overlay. One line, 20 pixels above the
  // foot, is compared with it; the overlay has to change more than 100 pixels there.
  const platform::Frame plain = nearest(c, noted.width, noted.height);
  int differing = 0;
  for (int x = 0; x < noted.width; ++x) differing += !(noted.at(x, noted.height - 20) == plain.at(x, noted.height - 20));
  EXPECT_GT(differing, 100) << "the overlay line shows at the bottom";

  EXPECT_TRUE(x_->send_keys(id, "Left"));
  // Going back from C.GX1 meets BA.TXT again, so the same note appears with the earlier picture.
  EXPECT_TRUE(title_becomes(id, title_of("B.OGF") + " \u2013 BA.TXT: passed over, not a picture"));
  // Home passes nothing over: the note stays until its time is up, then goes.
  EXPECT_TRUE(x_->send_keys(id, "Home"));
  // The plain title can only match once the note is gone, so this wait, 8 seconds at most, covers
  // its time on show.
  EXPECT_TRUE(title_becomes(id, title_of("A.PCX"))) << "the overlay line goes after a few seconds";
  EXPECT_TRUE(window_fits(id, a)) << "and the picture shows whole again";
  // The wheel turned towards the user pages on, away from the user back.
  x_->run("xdotool mousemove --window " + id + " 100 100 click 5");
  EXPECT_TRUE(title_becomes(id, title_of("B.OGF")));
  // The pointer still stands in the window from the command before, so the wheel needs no new
  // position.
  x_->run("xdotool click 4");
  EXPECT_TRUE(title_becomes(id, title_of("A.PCX")));
  EXPECT_TRUE(x_->send_keys(id, "End"));
  EXPECT_TRUE(title_becomes(id, title_of("C.GX1")));
  EXPECT_TRUE(x_->send_keys(id, "q"));
  EXPECT_EQ(run->wait_exit(10000), 0);
}

TEST_F(BrowserWindow, ZGoesThroughTheScalesAsToPngWritesThem) {
  put_picture("A.PCX", 40);
  const platform::Frame own = to_png("A.PCX"), monitor = to_png("A.PCX", true);
  auto run = start({"A.PCX"});
  const std::string id = x_->find_window("MAVROK");
  ASSERT_FALSE(id.empty());
  ASSERT_TRUE(title_becomes(id, title_of("A.PCX")));
  const auto [w, h] = x_->window_size(id);
  // At least twice the picture's width, so that the loop below has a scale to try.
  ASSERT_GE(w, 640);
  EXPECT_TRUE(window_fits(id, own)) << "first fitted to the window";
  EXPECT_TRUE(x_->send_keys(id, "z"));
  EXPECT_TRUE(window_shows(id, monitor, 0.97)) << "then as the 4:3 monitor shows it, 320 x 240";
  EXPECT_TRUE(x_->send_keys(id, "z"));
  EXPECT_TRUE(window_shows(id, own)) << "then the mode's own pixels, 320 x 200";
  // Each further z adds one whole factor while it fits. A window of 1280 x 960 would take 2, 3 and
  // 4 times, the last being 1280 x 800. Where the width fits but the height doesn't, the loop ends
  // without judging that step.
  for (int factor = 2; factor * 320 <= w; ++factor) {
    EXPECT_TRUE(x_->send_keys(id, "z"));
    const platform::Frame scaled = nearest(own, 320 * factor, 200 * factor);
    if (scaled.height > h) break;
    EXPECT_TRUE(window_shows(id, scaled)) << factor << "x";
  }
  EXPECT_TRUE(x_->send_keys(id, "Escape"));
  EXPECT_EQ(run->wait_exit(10000), 0);
}

TEST_F(BrowserWindow, IShowsAndHidesTheInformation) {
  put_picture("A.PCX", 0);
  const platform::Frame a = to_png("A.PCX");
  auto run = start({"A.PCX"});
  const std::string id = x_->find_window("MAVROK");
  ASSERT_FALSE(id.empty());
  ASSERT_TRUE(title_becomes(id, title_of("A.PCX")));
  // The picture has to be drawn first, or the dark empty window could be counted as the box.
  ASSERT_TRUE(window_fits(id, a));
  // The box at the top left: dark behind light letters, where the picture's colours were.
  auto box_shows = [&] {
    const platform::Frame f = capture(id);
    // Too narrow a capture counts as no box, which also keeps the columns read below inside the
    // frame.
    if (f.width < 400) return false;
    int dark = 0, white = 0;
    for (int y = 10; y < 150; ++y)
      for (int x = 10; x < 400; ++x) {
        const platform::Rgb p = f.at(x, y);
        dark += p.r < 90 && p.g < 90 && p.b < 90;
        white += p == platform::Rgb{0xFF, 0xFF, 0xFF};
      }
    // The area holds 140 x 390 = 54600 pixels, so over a third must be dark, with 1000 pure white
    // ones for the letters.
    return dark > 20000 && white > 1000;
  };
  // Shows that the picture's own colours don't meet the test, so that a later yes can only come
  // from the box.
  EXPECT_FALSE(box_shows());
  EXPECT_TRUE(x_->send_keys(id, "i"));
  EXPECT_TRUE(test_support::eventually(box_shows));
  EXPECT_TRUE(x_->send_keys(id, "i"));
  EXPECT_TRUE(window_fits(id, a)) << "the picture whole again";
  EXPECT_TRUE(x_->send_keys(id, "Escape"));
  EXPECT_EQ(run->wait_exit(10000), 0);
}

TEST_F(BrowserWindow, GOpensTheGridWhereArrowsOrAClickChooseAndEnterOpens) {
  for (int i = 0; i < 4; ++i) put_picture("P" + std::to_string(i) + ".PCX", 50 * i);
  const platform::Frame p2 = to_png("P2.PCX");
  auto run = start({"P0.PCX"});
  const std::string id = x_->find_window("MAVROK");
  ASSERT_FALSE(id.empty());
  ASSERT_TRUE(title_becomes(id, title_of("P0.PCX")));
  EXPECT_TRUE(x_->send_keys(id, "g"));
  // Cells of 176 x 156, centred across: four thumbnails in the first row.
  const auto [w, h] = x_->window_size(id);
  // Half of what the whole cells leave over: a width of 1280 holds 7 cells, 1232 pixels, and
  // leaves 24 on each side.
  const int left = (w - (w / 176) * 176) / 2;
  auto thumbnails_drawn = [&] {
    const platform::Frame f = capture(id);
    int lit_cells = 0;
    // One point in the middle of each cell, 70 pixels down, stands for its thumbnail, and black
    // means not drawn yet. An empty capture skips the loop and gives 0 cells, so the wait goes on.
    for (int cell = 0; cell < 4 && f.width > 0; ++cell) lit_cells += !(f.at(left + cell * 176 + 88, 70) == platform::Rgb{});
    return lit_cells == 4;
  };
  EXPECT_TRUE(test_support::eventually(thumbnails_drawn));
  // Two steps right from P0.PCX, the picture that was open, lead to P2.PCX.
  EXPECT_TRUE(x_->send_keys(id, "Right Right Return"));
  EXPECT_TRUE(title_becomes(id, title_of("P2.PCX")));
  EXPECT_TRUE(window_fits(id, p2));
  // A double click in the grid opens the picture under it.
  EXPECT_TRUE(x_->send_keys(id, "g"));
  // Aims at the middle of the second cell, which holds P1.PCX. The two clicks come 80 ms apart, to
  // be taken as one double click.
  x_->run("xdotool mousemove --window " + id + " " + std::to_string(left + 176 + 88) + " 70 click --repeat 2 --delay 80 1");
  EXPECT_TRUE(title_becomes(id, title_of("P1.PCX")));
  EXPECT_TRUE(x_->send_keys(id, "Escape"));
  EXPECT_EQ(run->wait_exit(10000), 0);
}

TEST_F(BrowserWindow, AFileDroppedOnTheWindowOpens) {
  put_picture("A.PCX", 0);
  std::filesystem::create_directory(dir_ / "other folder");
  // Spaces in the folder and file names show that the dropped path arrives whole.
  put_picture("other folder/dropped picture.pcx", 120);
  put_picture("other folder/second.pcx", 200);
  auto run = start({"A.PCX"});
  const std::string id = x_->find_window("MAVROK");
  ASSERT_FALSE(id.empty());
  ASSERT_TRUE(title_becomes(id, title_of("A.PCX")));
  // Only one file is dropped, so second.pcx can be reached below only if the browser has listed
  // the folder around it.
  EXPECT_TRUE(x_->drop_files(id, {dir_ / "other folder" / "dropped picture.pcx"}));
  EXPECT_TRUE(title_becomes(id, title_of("dropped picture.pcx")));
  EXPECT_TRUE(x_->send_keys(id, "Right"));
  EXPECT_TRUE(title_becomes(id, title_of("second.pcx"))) << "its folder comes with it";
  EXPECT_TRUE(x_->send_keys(id, "Escape"));
  EXPECT_EQ(run->wait_exit(10000), 0);
}

TEST_F(BrowserWindow, SSavesThePictureBesideItAndClosingTheWindowEnds) {
  put_picture("my photo.pcx", 0);
  auto run = start({"my photo.pcx"});
  const std::string id = x_->find_window("MAVROK");
  ASSERT_FALSE(id.empty());
  ASSERT_TRUE(title_becomes(id, title_of("my photo.pcx")));
  EXPECT_TRUE(x_->send_keys(id, "s"));
  // The suffix is added to the full name, not put in place of .pcx.
  EXPECT_TRUE(title_becomes(id, title_of("my photo.pcx") + " \u2013 saved as my photo.pcx.png"));
  // The title may announce the file before it can be read back, so reading is retried until it
  // decodes.
  EXPECT_TRUE(test_support::eventually([&] { return host::read_png(dir_ / "my photo.pcx.png").has_value(); }));
  EXPECT_TRUE(*host::read_png(dir_ / "my photo.pcx.png") == to_png("my photo.pcx"));
  // Ends the program through the window's close request, where the other tests use a key; the exit
  // code must be 0 here too.
  ASSERT_TRUE(x_->request_close(id));
  EXPECT_EQ(run->wait_exit(10000), 0);
}

// The menu entry as a file manager runs it: %F becomes the files or folders chosen.
TEST_F(BrowserWindow, TheDesktopEntryOpensFilesAndFoldersInTheBrowser) {
  std::ifstream entry(test_support::mavrok_binary().parent_path() / "data" / "mavrok.desktop");
  ASSERT_TRUE(entry) << "the build's menu entry";
  std::string line, exec, types;
  while (std::getline(entry, line)) {
    // rfind with position 0 matches only at the start of the line; 5 and 9 are the lengths of the
    // two keys with their equals signs.
    if (line.rfind("Exec=", 0) == 0) exec = line.substr(5);
    if (line.rfind("MimeType=", 0) == 0) types = line.substr(9);
  }
  EXPECT_NE(types.find("inode/directory;"), std::string::npos) << "offered for folders too";
  std::filesystem::create_directory(dir_ / "folder");
  // B.PCX is written before A.PCX, so opening at A.PCX shows that the order comes from the names
  // and not from creation.
  put_picture("folder/B.PCX", 30);
  put_picture("folder/A.PCX", 90);
  put_picture("C.PCX", 150);
  auto run_entry = [&](const std::vector<std::string>& chosen) {
    std::vector<std::string> args;
    std::istringstream words(exec);
    std::string program, word;
    // The first word is only checked, not run: the program started is the one from the build, not
    // an installed one of the same name.
    words >> program;
    EXPECT_EQ(program, "mavrok");
    while (words >> word) {
      // Each chosen path becomes an argument of its own and isn't split at spaces. The paths must
      // be absolute, as the program is started in the root folder.
      if (word == "%F") args.insert(args.end(), chosen.begin(), chosen.end());
      else args.push_back(word);
    }
    return std::make_unique<ChildProcess>(std::filesystem::absolute(test_support::mavrok_binary()), args, "/",
                                          std::vector<std::string>{"DISPLAY=" + x_->name()}, errors_.path() / "stderr");
  };
  {
    // The block ends the first run before the second starts, so find_window can't pick up the old
    // window.
    auto run = run_entry({(dir_ / "folder").string()});
    const std::string id = x_->find_window("MAVROK");
    ASSERT_FALSE(id.empty());
    EXPECT_TRUE(title_becomes(id, title_of("A.PCX"))) << "a folder opens at its first picture";
    EXPECT_TRUE(x_->send_keys(id, "Right"));
    EXPECT_TRUE(title_becomes(id, title_of("B.PCX")));
    EXPECT_TRUE(x_->send_keys(id, "Escape"));
    EXPECT_EQ(run->wait_exit(10000), 0);
  }
  // Two files from different folders make up the list themselves: the step right leads to B.PCX
  // and not to A.PCX, which lies beside it in the folder.
  auto run = run_entry({(dir_ / "C.PCX").string(), (dir_ / "folder" / "B.PCX").string()});
  const std::string id = x_->find_window("MAVROK");
  ASSERT_FALSE(id.empty());
  EXPECT_TRUE(title_becomes(id, title_of("C.PCX"))) << "files open in the order chosen";
  EXPECT_TRUE(x_->send_keys(id, "Right"));
  EXPECT_TRUE(title_becomes(id, title_of("B.PCX")));
  EXPECT_TRUE(x_->send_keys(id, "Escape"));
  EXPECT_EQ(run->wait_exit(10000), 0);
}

}  // namespace
