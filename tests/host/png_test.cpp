/*
 * Saves screens and made-up frames as PNG and reads them back, so that a wrong filter, bit depth
 * or palette shows as a changed pixel. The frames come from a modelled PC driven through its video
 * BIOS calls or from a stripe generator with a chosen number of colours, and the depth and colour
 * type are read straight from the encoded bytes. Later tests turn to the code that puts files on
 * disk: a printer that picks the next free name, and a whole-file writer and reader tried on
 * links, a device, a pipe and a missing directory.
 */
#include "host/png/png.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <set>

#include "host/png/file_printer.h"
#include "host/common/whole_file.h"
#include "platform/dos/names.h"
#include "platform/machine.h"
#include "support/temp_dir.h"

namespace {

using platform::Frame;
using platform::Machine;
using platform::Profile;
using platform::Regs;

struct Header {
  int depth = 0, colour_type = 0;
};

Header header_of(const std::vector<uint8_t>& png) {
  // The 8-byte signature and the IHDR chunk (4 bytes of length, 4 of name, 13 of data, 4 of
  // checksum) make 33 bytes. Width and height fill bytes 16 to 23, so the depth is byte 24 and the
  // colour type byte 25.
  if (png.size() < 33) return {};
  return {png[24], png[25]};
}

// A file that cannot be read gives an empty optional, which equals no frame, so callers can
// compare the result with the frame directly.
std::optional<Frame> round_trip(const Frame& frame, host::PngTuning tuning = {}) {
  test_support::TempDir dir;
  const std::vector<uint8_t> png = host::encode_png(frame, tuning);
  test_support::write_file(dir / "f.png", png);
  return host::read_png(dir / "f.png");
}

void int10(Machine& pc, uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
  Regs r;
  r.ax = ax, r.bx = bx, r.cx = cx, r.dx = dx;
  pc.int10(r);
}

// The screen of a mode with every colour it can show: pixels of every value in a graphics mode,
// characters of every attribute in a text mode.
void draw_every_colour(Machine& pc, uint8_t mode, int colours) {
  int10(pc, mode);
  if (colours == 0) {
    // 64 attributes go in each of rows 0 to 3 with character DB, the full block that shows the
    // foreground, and again in rows 4 to 7 with A, which shows the background too. Attribute 70
    // lands at column 6 of rows 1 and 5.
    for (int attribute = 0; attribute < 256; ++attribute) {
      int10(pc, 0x0200, 0, 0, uint16_t((attribute / 64) << 8 | (attribute % 64)));
      int10(pc, 0x09DB, uint16_t(attribute), 1);
      int10(pc, 0x0200, 0, 0, uint16_t((4 + attribute / 64) << 8 | (attribute % 64)));
      int10(pc, 0x0941, uint16_t(attribute), 1);
    }
  } else {
    // Blocks of 4 x 4 pixels, 16 to a row: the pixel at 20,8 gets 5 + 2 * 16 = 37, or 5 in a mode
    // of 16 colours. The 256 blocks are just enough for the values of mode 13h.
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x)
        int10(pc, uint16_t(0x0C00 | ((x / 4 + y / 4 * 16) % colours)), 0, uint16_t(x), uint16_t(y));
  }
}

Frame every_colour(Profile profile, uint8_t mode, int colours) {
  Machine pc{profile};
  draw_every_colour(pc, mode, colours);
  return pc.scanout();
}

TEST(Png, EveryAdaptersColoursComeBackAsTheyWereInAPalettePng) {
  struct Case {
    Profile profile;
    uint8_t mode;
    int colours;  // 0: a text mode
  };
  const Case cases[] = {
      {Profile::Svga, 0x13, 256}, {Profile::Svga, 0x03, 0}, {Profile::Vga, 0x12, 16}, {Profile::Vga, 0x13, 256},
      {Profile::Vga, 0x01, 0},    {Profile::Ega, 0x10, 16}, {Profile::Ega, 0x0D, 16}, {Profile::Ega, 0x03, 0},
      {Profile::Cga, 0x04, 4},    {Profile::Cga, 0x06, 2},  {Profile::Cga, 0x03, 0},  {Profile::Hercules, 0x07, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(platform::profile_name(c.profile)) + " mode " + std::to_string(c.mode));
    const Frame screen = every_colour(c.profile, c.mode, c.colours);
    EXPECT_EQ(header_of(host::encode_png(screen)).colour_type, 3) << "a palette PNG";
    EXPECT_EQ(round_trip(screen), screen);
  }
}

// A frame of `colours` colours in stripes, of a width that leaves part of a byte at each line's end.
Frame striped(int colours, int width = 13, int height = 7) {
  Frame f = Frame::blank(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // The colour number runs on from line to line. A frame has no more colours than pixels: the
      // default 13 x 7 holds 91, still enough to need 8 bits a pixel, but more than 256 colours
      // take a larger size.
      const int k = (x + y * width) % colours;
      // Blue alone tells 0 to 255 apart; green carries on above that, so colour 0 (0, 0, 255) and
      // colour 256 (0, 32, 255) differ.
      f.set(x, y, {uint8_t(k * 7), uint8_t(k >> 3), uint8_t(255 - k)});
    }
  return f;
}

TEST(Png, AsFewBitsAPixelAsTheColoursNeed) {
  // A palette PNG has 1, 2, 4 or 8 bits a pixel, so the pairs sit on both sides of each step: 2
  // colours fit 1 bit, 3 need 2, 5 need 4 and 17 need 8.
  const std::pair<int, int> depths[] = {{1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 4}, {16, 4}, {17, 8}, {256, 8}};
  for (auto [colours, depth] : depths) {
    const Frame f = striped(colours);
    const Header h = header_of(host::encode_png(f));
    EXPECT_EQ(h.colour_type, 3) << colours;
    EXPECT_EQ(h.depth, depth) << colours;
    EXPECT_EQ(round_trip(f), f) << colours;
  }
}

TEST(Png, MoreThan256ColoursAreWrittenAsRgb) {
  const Frame f = striped(257, 300, 3);
  EXPECT_EQ(header_of(host::encode_png(f)).colour_type, 2);
  EXPECT_EQ(round_trip(f), f);
}

TEST(Png, EveryFilterAndLevelGivesThePixelsBack) {
  const host::PngFilter filters[] = {host::PngFilter::Unfiltered, host::PngFilter::Sub, host::PngFilter::Up,
                                     host::PngFilter::Paeth, host::PngFilter::Adaptive};
  // The 7-colour frame is written with a palette and the 300-colour one, with its 360 pixels, as
  // RGB, so each filter meets both forms.
  for (host::PngFilter filter : filters)
    for (int level : {1, 6, 12})
      for (const Frame& f : {striped(7, 40, 9), striped(300, 40, 9)})
        EXPECT_EQ(round_trip(f, {level, filter}), f) << int(filter) << " level " << level;
}

TEST(Png, AFrameGivenAwayGivesTheSameFileAndLetsItsPixelsGo) {
  for (Frame f : {striped(7, 40, 9), striped(300, 40, 9)}) {
    // Encoded before the move below, which leaves the frame without pixels.
    const std::vector<uint8_t> kept = host::encode_png(f);
    EXPECT_EQ(host::encode_png(std::move(f)), kept);
    EXPECT_TRUE(f.rgb.empty());  // NOLINT(bugprone-use-after-move): the encoder let them go
  }
}

// The same file from the colour numbers as from the frame, also where numbers share a colour or
// go unused, so that either may be saved.
TEST(Png, AScreenOfColourNumbersGivesItsFramesFile) {
  for (auto [mode, colours] : {std::pair{0x13, 256}, {0x12, 16}, {0x13, 3}}) {
    Machine pc{Profile::Vga};
    draw_every_colour(pc, uint8_t(mode), colours);
    const std::optional<platform::PaletteFrame> numbers = pc.palette_scanout();
    ASSERT_TRUE(numbers) << mode;
    EXPECT_EQ(numbers->to_rgb(), pc.scanout()) << mode;
    EXPECT_EQ(host::encode_png(*numbers), host::encode_png(pc.scanout())) << mode;
  }
  platform::PaletteFrame shared{40, 9, {}, std::vector<uint8_t>(360)};
  // 37 and 200 share no factor, so the 360 pixels take each value from 50 to 249 and leave the
  // others unused. The colours repeat every 15 numbers (5 reds by 3 greens), so numbers of one
  // colour have to be merged to reach 4 bits.
  for (size_t i = 0; i < shared.pixels.size(); ++i) shared.pixels[i] = uint8_t(i * 37 % 200 + 50);
  for (int v = 0; v < 256; ++v) shared.colours[size_t(v)] = {uint8_t(v % 5 * 60), uint8_t(v % 3), 7};
  for (host::PngFilter filter : {host::PngFilter::Unfiltered, host::PngFilter::Paeth}) {
    EXPECT_EQ(host::encode_png(shared, {5, filter}), host::encode_png(shared.to_rgb(), {5, filter}));
  }
  EXPECT_EQ(header_of(host::encode_png(shared)).depth, 4) << "15 colours";
  EXPECT_FALSE(platform::Machine{Profile::Vga}.palette_scanout()) << "text is drawn as a frame";
}

TEST(Png, NoFileForAFrameWithoutPixels) {
  test_support::TempDir dir;
  EXPECT_TRUE(host::encode_png(Frame{}).empty());
  EXPECT_TRUE(host::encode_png(Frame{4, 4, {}}).empty()) << "fewer bytes than the size says";
  EXPECT_FALSE(host::write_png(dir / "none.png", Frame{}));
  EXPECT_FALSE(host::write_png(dir / "missing" / "f.png", striped(3)));
}

TEST(FilePrinter, FirstFreeNameWhateverTheCaseOfTheTakenOnes) {
  test_support::TempDir dir;
  host::FilePrinter printer(dir.path());
  const Frame page = striped(5);
  EXPECT_TRUE(printer.print(page));
  // Added after the first print, so the second has to look at the directory again to pass over
  // 002.
  test_support::write_file(dir / "print002.png", {1});
  EXPECT_TRUE(printer.print(page));
  EXPECT_EQ(test_support::list_dir(dir.path()),
            (std::vector<std::string>{"PRINT001.PNG", "PRINT003.PNG", "print002.png"}));
  EXPECT_EQ(host::read_png(dir / "PRINT003.PNG"), page);
}

TEST(FilePrinter, FailsWithoutTouchingAFileWhenNoNameIsFreeOrTheDirectoryIsMissing) {
  test_support::TempDir dir;
  EXPECT_FALSE(host::FilePrinter(dir / "missing").print(striped(2)));
  for (int n = 1; n <= 999; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "PRINT%03d.PNG", n);
    test_support::write_file(dir / name, {uint8_t(n)});
  }
  EXPECT_FALSE(host::FilePrinter(dir.path()).print(striped(2)));
  // uint8_t(999) is 231: the last name still holds the byte written above, not a page.
  EXPECT_EQ(test_support::read_file(dir / "PRINT999.PNG"), std::vector<uint8_t>{uint8_t(999)});
}

// A file is replaced whole or, when asked, an existing one refused; the temporary file never
// stays, and those left by writers that have ended go at the first write in their directory.
TEST(WholeFile, ReplacesOrRefusesAndLeavesNoTemporaryFile) {
  test_support::TempDir dir;
  const pid_t ended = ::fork();
  // The child leaves by _exit, which skips the test program's exit handlers. Once waitpid has
  // collected it the process is gone, so a temporary name made from its number looks like one left
  // by a writer that has ended.
  if (ended == 0) ::_exit(0);
  ASSERT_GT(ended, 0);
  ::waitpid(ended, nullptr, 0);
  const std::filesystem::path left = dir / platform::dos::temporary_name(ended, 7);
  test_support::write_file(left, {9});
  std::filesystem::last_write_time(left, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
  test_support::write_file(dir / "A.PNG", {1, 2});
  const std::vector<uint8_t> bytes = {3, 4, 5};
  errno = 0;
  EXPECT_FALSE(host::write_whole_file(dir / "A.PNG", bytes, host::WhenPresent::Refuse));
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(test_support::read_file(dir / "A.PNG"), (std::vector<uint8_t>{1, 2}));
  EXPECT_TRUE(host::write_whole_file(dir / "B.PNG", bytes, host::WhenPresent::Refuse));
  EXPECT_TRUE(host::write_whole_file(dir / "A.PNG", bytes));
  EXPECT_EQ(test_support::read_file(dir / "A.PNG"), bytes);
  EXPECT_FALSE(host::write_whole_file(dir / "missing" / "C.PNG", bytes));
  EXPECT_EQ(test_support::list_dir(dir.path()), (std::vector<std::string>{"A.PNG", "B.PNG"}));

  // A link gives way to the new file, its target left alone (a refusing write leaves the link);
  // never over a device.
  std::filesystem::create_symlink("A.PNG", dir / "LINK.PNG");
  EXPECT_FALSE(host::write_whole_file(dir / "LINK.PNG", std::vector<uint8_t>{6}, host::WhenPresent::Refuse));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "LINK.PNG"));
  EXPECT_TRUE(host::write_whole_file(dir / "LINK.PNG", std::vector<uint8_t>{6}));
  // symlink_status looks at the name itself; status would follow a link to A.PNG and pass even if
  // the link were still there.
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(dir / "LINK.PNG")));
  EXPECT_EQ(test_support::read_file(dir / "LINK.PNG"), std::vector<uint8_t>{6});
  EXPECT_EQ(test_support::read_file(dir / "A.PNG"), bytes);
  EXPECT_FALSE(host::write_whole_file("/dev/null", bytes));
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
}

// A part of a file from an offset, cut where the file ends; nothing from what is no plain file
// (a pipe would hold an open without O_NONBLOCK) or is not there.
TEST(WholeFile, ReadsAPartOfAPlainFileOnly) {
  test_support::TempDir dir;
  test_support::write_file(dir / "A.PCX", {1, 2, 3, 4, 5});
  EXPECT_EQ(host::read_file(dir / "A.PCX"), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(host::read_file(dir / "A.PCX", 1, 2), (std::vector<uint8_t>{2, 3}));
  EXPECT_EQ(host::read_file(dir / "A.PCX", 3, 10), (std::vector<uint8_t>{4, 5}));
  // An offset past the end is a successful read of nothing, an empty vector; nullopt is for
  // failures.
  EXPECT_EQ(host::read_file(dir / "A.PCX", 9, 10), std::vector<uint8_t>{});
  ASSERT_EQ(::mkfifo((dir / "PIPE").c_str(), 0600), 0);
  // The empty name joins to the directory itself, so the three are a pipe, a directory and a name
  // that is not there.
  for (const char* missing : {"PIPE", "", "NONE.PCX"}) {
    errno = 0;
    EXPECT_EQ(host::read_file(dir / missing), std::nullopt) << missing;
    EXPECT_NE(errno, 0) << missing;
  }
}

}  // namespace
