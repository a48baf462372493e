/*
 * These tests provoke failures with patterns that match nothing, bad target types, unreadable
 * files and damaged pictures, then check the exit code, the messages, the screenshots taken at key
 * waits and the files left behind. Unreadable files are made with chmod 0 and run through
 * mavrok_unprivileged, because root could read them anyway; such a test is skipped when the change
 * of user does not work.
 */
#include <sys/stat.h>
#include <unistd.h>

#include "e2e_support.h"

namespace e2e {
namespace {

using Errors = Run;
using BadInput = Run;

// Row 0 of the screenshot at the error's wait equals the screen of the same run made in-process,
// whose text row 0 the front-end tests read back from video memory.
void expect_error_screen(Run& run, const std::vector<std::string>& words, const std::vector<uint8_t>& keys) {
  // Call this after the program has run with --screenshots=shots. The last screenshot is taken as
  // the error's wait. A failed ASSERT here leaves only this helper, not the calling test.
  const auto frames = run.shots();
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames.back(), reference_frames(run.dir.path(), words, keys).back());
}

// With no picture to show, the error's wait is the only one. It takes "x", so Enter is never
// needed and a single screenshot results.
TEST_F(Errors, PatternThatMatchesNothing) {
  const auto r = mavrok({"--display=none", "--screenshots=shots", "--keys=x,Enter", "*.PCX", "3", "18"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "mavrok: *.PCX: no file matches\nProz MAVROK Zeile 0, type mismatch\n");
  ASSERT_EQ(shots().size(), 1u) << "the first key ends the program";
  EXPECT_EQ(shots()[0].width, 640) << "the display stays in mode 18";
  expect_error_screen(*this, {"*.PCX", "3", "18"}, {});
}

// C at the picture's wait starts the conversion, and the target type -1 is rejected only then. The
// first screenshot is the picture, the second the error's wait; no converted file appears.
TEST_F(Errors, NegativeTargetType) {
  put_pcx("BILD.PCX");
  const auto r = mavrok({"--display=none", "--screenshots=shots", "--keys=C", "BILD.PCX", "3", "19", "0", "-1"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "Proz MAVROK Zeile 0, subscript range\n");
  ASSERT_EQ(shots().size(), 2u);
  EXPECT_NE(shots()[0], shots()[1]) << "row 0 now shows the message";
  EXPECT_EQ(shots()[1].width, 320);
  EXPECT_EQ(files(), (Names{"BILD.PCX", "shots"}));
}

// A.PCX comes first and cannot be read, yet it still gets a wait, and C there asks for a
// conversion before any picture has been loaded. The error ends the run, so the two screenshots
// are A's wait and the error's, and B.PCX is never reached.
TEST_F(Errors, ConversionBeforeAnyPicture) {
  put_pcx("A.PCX");
  put_pcx("B.PCX");
  chmod(file("A.PCX").c_str(), 0);
  const auto r =
      mavrok_unprivileged({"--display=none", "--screenshots=shots", "--keys=C,Enter", "*.PCX", "3", "19", "0", "6"});
  if (!ran_unprivileged(r)) GTEST_SKIP() << "cannot run the program as the user nobody";
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err,
            "mavrok: A.PCX: not shown: cannot be read: permission denied\n"
            "Proz MAVROK Zeile 0, undefined identifier KONFILE\n");
  EXPECT_EQ(shots().size(), 2u);
  EXPECT_EQ(files(), (Names{"A.PCX", "B.PCX", "shots"}));
}

// Enter moves from A to the unreadable B, where C converts under the name still held from A. The
// exit code is 1 although the conversion succeeded, because B could not be shown.
TEST_F(Errors, ConversionOnAPassedOverEntryTakesTheEarlierName) {
  put_pcx("A.PCX");
  put_pcx("B.PCX");
  chmod(file("B.PCX").c_str(), 0);
  const auto r = mavrok_unprivileged({"--display=none", "--keys=Enter,C,Esc", "*.PCX", "3", "19", "0", "6"});
  if (!ran_unprivileged(r)) GTEST_SKIP() << "cannot run the program as the user nobody";
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err,
            "mavrok: B.PCX: not shown: cannot be read: permission denied\nmavrok: A.PCX: converted into A.OGF\n");
  EXPECT_EQ(files(), (Names{"A.OGF", "A.PCX", "B.PCX"})) << "the cleared screen saved as A.OGF";
}

TEST_F(Errors, BatchReportsTheErrorWithoutWaiting) {
  const auto r = mavrok({"--batch", "--display=none", "--screenshots=shots", "*.PCX", "3", "19"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "mavrok: *.PCX: no file matches\nProz MAVROK Zeile 0, type mismatch\n");
  EXPECT_TRUE(shots().empty());
}

// Builds a bare 128-byte PCX header with 16-bit values stored low byte first. The left and top
// edges stay 0, so xmax 639 means 640 columns.
std::vector<uint8_t> header(uint8_t planes, uint8_t bits, uint16_t xmax, uint16_t ymax, uint16_t bytes_per_line) {
  std::vector<uint8_t> h(128, 0);
  h[0] = 0x0A;
  h[1] = 5;
  h[3] = bits;
  h[8] = uint8_t(xmax);
  h[9] = uint8_t(xmax >> 8);
  h[10] = uint8_t(ymax);
  h[11] = uint8_t(ymax >> 8);
  h[65] = planes;
  h[66] = uint8_t(bytes_per_line);
  h[67] = uint8_t(bytes_per_line >> 8);
  return h;
}

TEST_F(BadInput, DamagedFilesNeverCrashOrWriteOutsideTheScreen) {
  test_support::PcxPicture p = test_support::test_picture_8bit(320, 200);
  const std::vector<uint8_t> good = test_support::pcx_8bit(p);
  // The sizes aim at different limits: SHORT ends inside the 128-byte header, HUGE claims 4 *
  // 65535 = 262140 bytes for one row, and NEG has a ymax that is -32768 when read as a signed
  // 16-bit number.
  std::vector<std::pair<std::string, std::vector<uint8_t>>> cases = {
      {"EMPTY.PCX", {}},
      {"SHORT.PCX", std::vector<uint8_t>(good.begin(), good.begin() + 60)},
      {"HALF.PCX", std::vector<uint8_t>(good.begin(), good.begin() + std::ptrdiff_t(good.size() / 2))},
      {"HUGE.PCX", header(4, 8, 0xFFFF, 0xFFFF, 0xFFFF)},
      {"WIDE.PCX", header(1, 8, 0xFFFF, 10, 5000)},
      {"NEG.PCX", header(1, 8, 0, 0x8000, 320)},
      {"PLANES.PCX", header(200, 1, 639, 479, 80)},
      {"BITS.PCX", header(1, 0, 639, 479, 80)},
      {"RUNS.PCX", std::vector<uint8_t>(70000, 0xFF)},
  };
  // Index 3 is HUGE.PCX, so the order of the list matters. 0xC0 is a run of length 0, so the 4872
  // bytes added after the header supply no pixels at all.
  cases[3].second.resize(5000, 0xC0);
  std::vector<uint8_t>& runs = cases.back().second;
  // After the header, each pair 0xFF 0xFF is a run of 63 pixels: 69872 bytes unpack to 2200968
  // pixels for a picture of 64000.
  std::copy_n(header(1, 8, 319, 199, 320).begin(), 128, runs.begin());
  for (auto& [name, bytes] : cases) test_support::write_file(file(name), bytes);
  // Matches the pattern *.PCX but is no file, so it must not add a wait.
  std::filesystem::create_directory(file("DIR.PCX"));
  for (const char* mode : {"19", "18", "257", "4", "3", "HG"}) {
    for (const char* type : {"3", "6", "0", "1", "2", "7"}) {
      const auto r = mavrok({"--display=none", "--screenshots=shots", "*.PCX", type, mode, "0.01", "6"}, 120);
      // EMPTY.PCX can never be shown, so 1 is the right result in all 36 combinations of mode and
      // type.
      EXPECT_EQ(r.exit_code, 1) << mode << " " << type << ": " << r.err;
      EXPECT_NE(r.err.find("mavrok: EMPTY.PCX: not shown: the file is empty\n"), std::string::npos) << r.err;
      EXPECT_EQ(r.err.find("internal"), std::string::npos) << r.err;
      EXPECT_EQ(shots().size(), cases.size()) << "the directory is no picture; every file gets its wait";
      // Otherwise the next run's count would include these screenshots.
      std::filesystem::remove_all(file("shots"));
    }
  }
  Names expected;
  for (auto& [name, bytes] : cases) expected.push_back(name);
  expected.push_back("DIR.PCX");
  // The comparison depends on order, and DIR.PCX was appended last.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(files(), expected) << "nothing written beside the pictures";
}

// The passed-over file still gets its wait and therefore a screenshot, but no picture is exported
// to the png directory.
TEST_F(BadInput, UnreadableFileIsPassedOver) {
  put_pcx("A.PCX");
  chmod(file("A.PCX").c_str(), 0);
  const auto r = mavrok_unprivileged({"--display=none", "--screenshots=shots", "--png=png", "A.PCX", "3", "19"});
  if (!ran_unprivileged(r)) GTEST_SKIP() << "cannot run the program as the user nobody";
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "mavrok: A.PCX: not shown: cannot be read: permission denied\n");
  EXPECT_EQ(shots().size(), 1u);
  EXPECT_TRUE(test_support::list_dir(file("png")).empty());
}

TEST_F(BadInput, ScreenshotDirectoryThatCannotBeMade) {
  put_pcx("A.PCX");
  // A regular file in place of the parent directory makes creation fail even for root, which
  // ignores permissions.
  test_support::write_file(file("taken"), {1});
  const auto r = mavrok({"--display=none", "--screenshots=taken/shots", "A.PCX", "3", "19"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("taken/shots"), std::string::npos);
}

}  // namespace
}  // namespace e2e
