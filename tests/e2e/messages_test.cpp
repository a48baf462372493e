/*
 * Runs the mavrok program as a child process on small picture files and checks what it says on
 * standard error, its exit status and the files it leaves. The helpers first build the inputs byte
 * by byte: picture heads, a palette of odd shades, PCX files cut at a chosen line. A test then
 * puts them into the fixture's directory, runs the program there with --display=none and compares
 * the result. The larger tests walk tables of cases in one directory, so a round must not leave
 * files behind that a later round would trip over.
 */
#include "e2e_support.h"

namespace e2e {
namespace {

using Messages = Run;
using Bytes = std::vector<uint8_t>;

Bytes text_bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

// The first bytes of a PNG and of a GIF picture, as far as anyone reads them to tell the kind.
Bytes padded(std::initializer_list<uint8_t> head) {
  // Readers get 64 bytes, the tail being zeros, so a head is not taken for a file that is merely
  // too short. The copy below does not check its length: a head of more than 64 bytes would write
  // past the end.
  Bytes b(64, 0);
  std::copy(head.begin(), head.end(), b.begin());
  return b;
}
// The width and height stand big-endian after IHDR: 0, 0, 0, 64 and 0, 0, 0, 48. The case "a PNG
// as PCX" expects them back as "64 x 48", so the two must change together.
Bytes png_start() {
  return padded(
      {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 0, 64, 0, 0, 0, 48, 8, 2});
}
// GIF keeps its size little-endian, so 2, 0, 3, 0 is 2 x 3, as the case "a GIF as PCX" expects it.
Bytes gif_start() { return padded({'G', 'I', 'F', '8', '9', 'a', 2, 0, 3, 0}); }

// One run of the program and what it must answer. The text in `what` only labels a failure.
struct Case {
  const char* what;
  std::vector<std::string> args;
  // 0 also covers a picture that was shown with a remark, 1 a picture or mode that failed, 2 a
  // word that could not be read, such as the mode 'abc'.
  int status;
  // Empty means that nothing at all may be said. A text without a line end at its close checks
  // only the beginning of its last line.
  std::string err;  // every line that must stand in standard error, in order
};

// 16 colours in shades no EGA monitor shows.
Bytes tinted_pcx() {
  test_support::PcxPicture tinted;
  tinted.width = 64;
  tinted.height = 48;
  // Bands four pixels wide: x = 0 to 3 gives colour 0, x = 60 to 63 colour 15, so the 64 columns
  // use all 16 colours.
  tinted.pixel = [](int x, int) { return uint8_t(x / 4 % 16); };
  // Three bytes a colour, so colour 1 becomes 15, 20, 25. The last value is 47 * 5 = 235 and still
  // fits a byte.
  for (size_t i = 0; i < 48; ++i) tinted.palette16[i] = uint8_t(i * 5);
  return test_support::pcx_planar16(tinted);
}

// Each case runs in a directory of A.PCX (a 32 x 20 picture of 256 colours) and the files below.
TEST_F(Messages, EveryPictureGetsItsLineAndTheRunItsStatus) {
  put_pcx("A.PCX");
  put_pcx("BUSY.PCX", 0, 320, 200);  // every line differs from the one above
  const Bytes a = test_support::read_file(file("A.PCX"));
  test_support::write_file(file("EMPTY.PCX"), {});
  // The 128-byte header stays whole and only 100 bytes of picture data follow. The case
  // "truncated" expects three complete lines in them and the break in the fourth, so another size
  // or pattern of A.PCX would change its text.
  test_support::write_file(file("HALF.PCX"), Bytes(a.begin(), a.begin() + 128 + 100));
  test_support::write_file(file("PICTURE.PNG"), png_start());
  test_support::write_file(file("PICTURE.GIF"), gif_start());
  test_support::write_file(file("NOTES.TXT"), text_bytes("just some words\n"));
  std::filesystem::create_directory(file("DIR.PCX"));
  test_support::write_file(file("TINTED.PCX"), tinted_pcx());
  // The header is eight big-endian words: version 1, a length of 8 words, 2 planes, a pattern
  // length of 2, the pixel's width and height, then 0x0280 = 640 pixels and 2 lines.
  Bytes planes{0, 1, 0, 8, 0, 2, 0, 2, 0, 0x55, 0, 0x55, 0x02, 0x80, 0, 2};           // GEM IMG, 640 x 2, 2 planes
  // A run byte has the colour in its top bit and the count below: 0x50 is 80 clear bytes, 0xD0 is
  // 80 set ones, and 80 * 8 = 640 pixels. The planes of a line follow one another, so the first
  // plane is all clear and the second all set.
  for (int line = 0; line < 2 * 2; ++line) planes.push_back(line % 2 ? 0xD0 : 0x50);  // solid runs of 80 bytes
  test_support::write_file(file("PLANES.IMG"), planes);
  const std::string types = "(0 OVI, 1 PIC, 2 IMG, 3 PCX, 6 OGF, 7 GX)";
  // After the options come the file, its picture type and the mode, then, for a conversion, the
  // display time and the target type: "A.PCX 3 19 0 6" reads PCX in mode 19 and writes OGF.
  const Case cases[] = {
      {"shown as it should look", {"A.PCX", "3", "19"}, 0, ""},
      {"not found", {"NOPE.PCX", "3", "19"}, 1, "mavrok: NOPE.PCX: not found\nProz MAVROK Zeile 0, type mismatch\n"},
      {"a pattern that matches nothing", {"X*.PCX", "3", "19"}, 1, "mavrok: X*.PCX: no file matches\n"},
      {"a directory", {"DIR.PCX", "3", "19"}, 1, "mavrok: DIR.PCX: not shown: a directory, not a picture file\n"},
      {"empty", {"EMPTY.PCX", "3", "19"}, 1, "mavrok: EMPTY.PCX: not shown: the file is empty\n"},
      {"truncated",
       {"HALF.PCX", "3", "19"},
       1,
       "mavrok: HALF.PCX: shown only in part: the file ends early, in picture line 4 of 20\n"},
      {"another format",
       {"A.PCX", "6", "19"},
       1,
       "mavrok: A.PCX: not shown: it is a PCX file (type 3), not an OGF file; try mavrok A.PCX 3 19\n"},
      {"another format to a reader that checks nothing",
       {"A.PCX", "7", "19"},
       1,
       "mavrok: A.PCX: not shown: it is a PCX file (type 3), not a GX screen dump; try mavrok A.PCX 3 19\n"},
      {"a PNG as PCX",
       {"PICTURE.PNG", "3", "19"},
       1,
       "mavrok: PICTURE.PNG: not shown: not a PCX file (PNG image, 64 x 48, not a DOS screen picture)\n"},
      {"a GIF as PCX",
       {"PICTURE.GIF", "3", "19"},
       1,
       "mavrok: PICTURE.GIF: not shown: not a PCX file (GIF image, 2 x 3, not a DOS screen picture)\n"},
      {"text as GX",
       {"NOTES.TXT", "7", "19"},
       1,
       "mavrok: NOTES.TXT: not shown: not a GX screen dump (text, 16 bytes)\n"},
      {"a type without format",
       {"A.PCX", "5", "19"},
       1,
       "mavrok: A.PCX: not shown: picture type 5 names no format " + types + "; the run ends here\n"},
      {"256 colours in a 16-colour mode",
       {"A.PCX", "3", "18"},
       0,
       "mavrok: A.PCX: shown in mode 18 (640 x 480, 16 colours), which does not fit a PCX version 5, 32 x 20, 256 "
       "colours; use mode 19 (320 x 200, 256 colours)\n"},
      {"a palette the EGA cannot show",
       {"--adapter=ega", "TINTED.PCX", "3", "16"},
       0,
       "mavrok: TINTED.PCX: shown in mode 16 (640 x 350, 16 colours) on the ega adapter, which shows its 64 colours: "
       "the picture's palette by the nearest; --adapter=vga shows it exactly\n"},
      {"the same palette on the VGA", {"--adapter=vga", "TINTED.PCX", "3", "18"}, 0, ""},
      {"a GEM IMG of two planes",
       {"PLANES.IMG", "2", "6"},
       0,
       "mavrok: PLANES.IMG: shown with its first plane only: a GEM IMG file of 2 planes\n"},
      {"converted", {"--batch", "A.PCX", "3", "19", "0", "6"}, 0, "mavrok: A.PCX: converted into A.OGF\n"},
      {"--quiet leaves the failures",
       {"--quiet", "--batch", "*.PCX", "3", "19", "0", "6"},
       1,
       "mavrok: EMPTY.PCX: not shown: the file is empty\n"
       "mavrok: HALF.PCX: shown only in part: the file ends early, in picture line 4 of 20\n"},
      {"a target type without format",
       {"--batch", "A.PCX", "3", "19", "0", "9"},
       1,
       "mavrok: A.PCX: not converted: target type 9 names no format " + types + "\n"},
      {"a refused conversion",
       {"--batch", "A.PCX", "3", "19", "0", "2"},
       1,
       "mavrok: A.PCX: not converted into A.IMG: IMG cannot save mode 19 (320 x 200, 256 colours); on the svga "
       "adapter it saves modes 4-6\n"},
      {"a screen too big for GX",
       {"--batch", "BUSY.PCX", "3", "19", "0", "7"},
       1,
       "mavrok: BUSY.PCX: not converted into BUSY.GX1: the GX writer failed: a GX file holds at most 64 KB, and this "
       "screen packs into more\n"},
      {"no such mode",
       {"A.PCX", "3", "99"},
       1,
       "mavrok: mode 99: the svga adapter has no such mode (it has 0-7, 13-19 and VESA 256-262); the screen is in "
       "mode 3 (80 x 25 text)\n"},
      {"a word for no mode", {"A.PCX", "3", "abc"}, 2, "mavrok: 'abc' is no mode: a BIOS mode in decimal"},
      {"a negative mode", {"A.PCX", "3", "-19"}, 1, "mavrok: mode -19: the svga adapter has no such mode"},
      {"VESA without a VESA BIOS",
       {"--adapter=vga", "A.PCX", "3", "257"},
       1,
       "mavrok: mode 257: the vga adapter has no such mode (it has 0-7 and 13-19)"},
      {"a VGA mode on the EGA",
       {"--adapter=ega", "A.PCX", "3", "19"},
       1,
       "mavrok: mode 19: the ega adapter has no such mode (it has 0-6 and 13-16)"},
      {"HG without a Hercules card", {"A.PCX", "3", "HG"}, 1, "mavrok: mode HG: the svga adapter has no such mode"},
  };
  for (const Case& c : cases) {
    // Options have to stand before the file name, so this one goes in front of the case's own
    // words, which may begin with further options.
    std::vector<std::string> args{"--display=none"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto r = mavrok(args);
    EXPECT_EQ(r.exit_code, c.status) << c.what << "\n" << r.err;
    // Silence needs a comparison of its own: a search for an empty text succeeds in any output.
    if (c.err.empty()) {
      EXPECT_EQ(r.err, "") << c.what;
    } else {
      EXPECT_NE(r.err.find(c.err), std::string::npos) << c.what << ":\n" << r.err;
    }
    // The conversions among the cases share this directory, and the one over *.PCX can write
    // several files. Removing a file that was not made is no error, so the list serves every case.
    for (const char* made : {"A.OGF", "HALF.OGF", "BUSY.OGF", "TINTED.OGF", "A.IMG"})
      std::filesystem::remove(file(made));
  }
}

// An OGF file keeps its 16 colours at its end, behind the picture: there they are tinted.
TEST_F(Messages, AnOgfPaletteTheEgaCannotShowIsTold) {
  test_support::write_file(file("TINTED.PCX"), tinted_pcx());
  // The VGA run only provides a well-formed OGF file to alter. Without it the rest has nothing to
  // work on, hence ASSERT.
  ASSERT_EQ(mavrok({"--display=none", "--batch", "--adapter=vga", "TINTED.PCX", "3", "16", "0", "6"}).exit_code, 0);
  Bytes ogf = test_support::read_file(file("TINTED.OGF"));
  // Also keeps the subtraction below from wrapping round: size_t has no negative values.
  ASSERT_GT(ogf.size(), 128u);
  // Overwrites the last 48 bytes, 16 colours of three bytes, with the same shades that tinted_pcx
  // uses. The picture in front of them stays as it was written.
  for (size_t i = 0; i < 48; ++i) ogf[ogf.size() - 48 + i] = uint8_t(i * 5);
  test_support::write_file(file("TINTED.OGF"), ogf);
  const auto r = mavrok({"--display=none", "--adapter=ega", "TINTED.OGF", "6", "16"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.err.find("mavrok: TINTED.OGF: shown in mode 16 (640 x 350, 16 colours) on the ega adapter, which shows "
                       "its 64 colours: the picture's palette by the nearest"),
            std::string::npos)
      << r.err;
}

// A PCX file of these lines cut one byte into line `cut`; bits 8 for one 8-bit plane, else 1.
Bytes cut_pcx(const std::vector<Bytes>& lines, int width, int bits, size_t cut) {
  Bytes b(128, 0);
  const size_t plane_bytes = lines.front().size();
  // PCX mark, version 5, run-length coding, bits per pixel, and one plane at byte 65.
  b[0] = 10, b[1] = 5, b[2] = 1, b[3] = uint8_t(bits), b[65] = 1;
  // PCX stores the last column and line, not the counts, low byte first: a width of 720 is written
  // as 719 = 0x02CF, so 0xCF, then 0x02.
  b[8] = uint8_t(width - 1), b[9] = uint8_t((width - 1) >> 8);
  b[10] = uint8_t(lines.size() - 1), b[11] = uint8_t((lines.size() - 1) >> 8);
  b[66] = uint8_t(plane_bytes), b[67] = uint8_t(plane_bytes >> 8);
  for (size_t y = 0; y < lines.size(); ++y) {
    const Bytes code = test_support::pcx_encode_line(lines[y]);
    // The line at `cut` keeps just its first coded byte, so it has begun but cannot be finished.
    b.insert(b.end(), code.begin(), y == cut ? code.begin() + 1 : code.end());
    if (y == cut) return b;
  }
  return b;
}

std::vector<Bytes> numbered_lines(size_t count, size_t bytes) {
  std::vector<Bytes> lines(count, Bytes(bytes));
  for (size_t y = 0; y < count; ++y)
    for (size_t x = 0; x < bytes; ++x) lines[y][x] = uint8_t(x + 3 * y);
  return lines;
}

// The line told is the file's own, also where the screen ends before the picture or the reader
// goes on below it (Hercules graphics reads down to the screen's last line).
TEST_F(Messages, AFileThatEndsEarlyIsToldItsFirstMissingLine) {
  const auto tall = numbered_lines(300, 32), mono = numbered_lines(100, 90);
  struct Cut {
    const char* what;
    Bytes file;
    std::vector<std::string> words;
    std::string err;
  };
  const Cut cuts[] = {
      {"cut on the screen", cut_pcx(tall, 32, 8, 150), {"F.PCX", "3", "19"}, "in picture line 151 of 300"},
      {"cut below the screen's last line",
       cut_pcx(tall, 32, 8, 250),
       {"F.PCX", "3", "19"},
       "in picture line 251 of 300"},
      {"whole, below the screen's last line", cut_pcx(tall, 32, 8, 300), {"F.PCX", "3", "19"}, ""},
      {"cut on Hercules graphics",
       cut_pcx(mono, 720, 1, 40),
       {"--adapter=hercules", "F.PCX", "3", "HG"},
       "in picture line 41 of 100"},
      {"whole on Hercules graphics, the reader reading on",
       cut_pcx(mono, 720, 1, 100),
       {"--adapter=hercules", "F.PCX", "3", "HG"},
       ""},
  };
  for (const Cut& c : cuts) {
    test_support::write_file(file("F.PCX"), c.file);
    std::vector<std::string> args{"--display=none"};
    args.insert(args.end(), c.words.begin(), c.words.end());
    const auto r = mavrok(args);
    const bool told = r.err.find("shown only in part: the file ends early") != std::string::npos;
    // Checks both directions: a cut file must be told, a whole one must not. Other remarks on
    // standard error do not matter here.
    EXPECT_EQ(told, !c.err.empty()) << c.what << ":\n" << r.err;
    if (!c.err.empty()) { EXPECT_NE(r.err.find(c.err), std::string::npos) << c.what << ":\n" << r.err; }
  }
}

// The whole output is compared, because a search would also pass if a line came twice. The status
// is 1 on account of the empty B.PCX; the remark on A.PCX alone would leave it 0.
TEST_F(Messages, APictureShownAgainIsToldOnce) {
  put_pcx("A.PCX");
  test_support::write_file(file("B.PCX"), {});
  const auto r = mavrok({"--display=none", "--keys=Enter,Home,Enter,Home,Esc", "*.PCX", "3", "18"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err,
            "mavrok: A.PCX: shown in mode 18 (640 x 480, 16 colours), which does not fit a PCX version 5, 32 x 20, 256 "
            "colours; use mode 19 (320 x 200, 256 colours)\nmavrok: B.PCX: not shown: the file is empty\n");
}

// Every mode of each adapter, every target type: a refused conversion leaves no file, one that is
// written says so.
TEST_F(Messages, RefusedConversionsLeaveNoFile) {
  struct Adapter {
    const char* name;
    std::vector<const char*> modes;
  };
  const Adapter adapters[] = {
      {"svga", {"3", "4", "6", "13", "16", "17", "18", "19", "256", "257", "258", "259", "260"}},
      {"ega", {"4", "13", "14", "15", "16"}},
      {"hercules", {"HG", "7"}}};
  // Target type and the file a conversion of B.PCX writes. Type 3 names the source itself, which
  // the loop has to allow for.
  const std::pair<const char*, const char*> targets[] = {{"0", "B.SCN"}, {"1", "B.PIC"}, {"2", "B.IMG"},
                                                         {"3", "B.PCX"}, {"6", "B.OGF"}, {"7", "B.GX1"}};
  put_pcx("A.PCX");
  int refused = 0;
  for (const Adapter& adapter : adapters) {
    for (const char* mode : adapter.modes) {
      for (const auto& [type, name] : targets) {
        // A fresh source for each of the 120 runs (20 pairs of adapter and mode, six targets),
        // since a conversion to type 3 may have replaced it.
        std::filesystem::copy_file(file("A.PCX"), file("B.PCX"), std::filesystem::copy_options::overwrite_existing);
        const std::string where = std::string(adapter.name) + " mode " + mode + " type " + type;
        const auto r = mavrok(
            {"--display=none", "--batch", "--adapter=" + std::string(adapter.name), "B.PCX", "3", mode, "0", type});
        const bool written = r.err.find("mavrok: B.PCX: converted into " + std::string(name)) != std::string::npos;
        const bool not_converted = r.err.find("mavrok: B.PCX: not converted into") != std::string::npos;
        // Exactly one of the two messages must appear; neither or both fails.
        EXPECT_NE(written, not_converted) << where << ": " << r.err;
        // For type 3 the file exists either way, being the source, so its presence would prove
        // nothing.
        if (std::string(type) != "3") {
          EXPECT_EQ(std::filesystem::exists(file(name)), written) << where;
          std::filesystem::remove(file(name));
        }
        if (not_converted) {
          ++refused;
          EXPECT_EQ(r.exit_code, 1) << where;
        }
      }
    }
  }
  // Without a lower bound the checks on refusals could pass by never being reached.
  EXPECT_GT(refused, 20) << "the formats refuse many modes";
  std::filesystem::remove(file("B.PCX"));
  // Catches stray files under names that the loop does not look for.
  EXPECT_EQ(files(), Names{"A.PCX"});
}

TEST_F(Messages, ARefusedConversionLeavesAnExistingFileAsItWas) {
  put_pcx("A.PCX");
  // Not a valid OGF file, so the comparison at the end would notice even a rewritten header.
  const Bytes old = text_bytes("an older A.OGF");
  test_support::write_file(file("A.OGF"), old);
  const auto r = mavrok({"--display=none", "--batch", "A.PCX", "3", "257", "0", "6"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("mavrok: A.PCX: not converted into A.OGF: OGF cannot save mode 257"), std::string::npos)
      << r.err;
  EXPECT_EQ(test_support::read_file(file("A.OGF")), old);
}

// The reason of a refusal is found by asking the writer in a scratch directory; without one the
// run still ends normally and says what it knows.
TEST_F(Messages, ARefusalWithoutAScratchDirectoryIsStillSaid) {
  put_pcx("A.PCX");
  test_support::write_file(file("not-a-directory"), text_bytes("x"));
  // Started through env so that TMPDIR changes for this one run only. It names a plain file, and
  // no directory can be made inside that.
  const auto r =
      test_support::run_program("/usr/bin/env",
                                {"TMPDIR=" + file("not-a-directory").string(), test_support::mavrok_binary().string(),
                                 "--display=none", "--batch", "A.PCX", "3", "257", "0", "6"},
                                dir.path());
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err,
            "mavrok: A.PCX: not converted into A.OGF: the OGF writer saved nothing, and why cannot be told: no scratch "
            "directory can be made (TMPDIR)\n");
  EXPECT_EQ(files(), (Names{"A.PCX", "not-a-directory"}));
}

TEST_F(Messages, AConversionIntoADirectoryThatCannotBeWritten) {
  std::filesystem::create_directory(file("ro"));
  put_pcx("ro/A.PCX");
  // Set only after the picture is in place. The bits come to 0755: others may enter and read, but
  // only the owner may write.
  std::filesystem::permissions(file("ro"), std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                               std::filesystem::perms::group_exec |
                                               std::filesystem::perms::others_read |
                                               std::filesystem::perms::others_exec);
  // Run as another user, because permission bits do not hold root back. Where that is impossible,
  // the test is skipped, not passed.
  const auto r = mavrok_unprivileged({"--display=none", "--batch", "ro/A.PCX", "3", "19", "0", "6"});
  if (!ran_unprivileged(r)) GTEST_SKIP() << "cannot run the program as the user nobody";
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "mavrok: A.PCX: not converted into A.OGF: the directory cannot be written: permission denied\n");
  EXPECT_EQ(test_support::list_dir(file("ro")), Names{"A.PCX"});
}

TEST_F(Messages, GuardedWordsStopBeforeAnythingIsDrawnOrWritten) {
  put_pcx("A.PCX");
  put_pcx("B.PCX");
  std::filesystem::create_directory(file("pics"));
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"A.PCX", "B.PCX", "3", "19", "0", "6"},
       "mavrok: hint: the picture type 'B.PCX' is a file name; the shell has expanded the pattern. Quote it: mavrok "
       "'*.PCX' 3 19 0 6\n"},
      {{"A.PCX", "pics", "19", "0", "6"}, "mavrok: hint: the picture type 'pics' is a file name"},
      {{"A.PCX", "3", "19", "0", "6", "--batch"}, "mavrok: --batch: options come before"},
      {{"A.PCX", "3", "--png=out", "0", "6"}, "mavrok: --png=out: options come before"},
      // Words the DOS program would read as 0 or as their leading number, after -- too.
      {{"A.PCX", "3", "19", "0", "ogf"}, "mavrok: 'ogf' is no picture type: 6 is OGF\n"},
      {{"--", "A.PCX", "3", "19", "0", "ogf"}, "mavrok: 'ogf' is no picture type: 6 is OGF\n"},
      {{"A.PCX", "3", "13h"}, "mavrok: '13h' is no mode: the modes are decimal numbers, 13h is 19\n"},
      {{"A.PCX", "3", "19", "2x", "6"}, "mavrok: '2x' is no display time: 2 (seconds) was probably meant\n"},
  };
  for (const auto& [words, line] : cases) {
    // Both directory options are given so that a run which got past the check would have somewhere
    // to write; the file list below would then show it.
    std::vector<std::string> args{"--display=none", "--batch", "--screenshots=shots", "--png=png"};
    args.insert(args.end(), words.begin(), words.end());
    const auto r = mavrok(args);
    EXPECT_EQ(r.exit_code, 2) << line;
    // Searching backwards from position 0 can only match at the very start, so the message must
    // come first. Together with the single line end counted next, nothing else may be said.
    EXPECT_EQ(r.err.rfind(line, 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(files(), (Names{"A.PCX", "B.PCX", "pics"})) << line;
  }
}

}  // namespace
}  // namespace e2e
