/*
 * Runs the viewer as a user would from the command line, without a display, and judges each run by
 * what it leaves: exit code, standard error, directory listing and pixels. The words after the
 * options are read by position: file or pattern, picture type, screen mode, then optionally
 * display time and target type for conversions. Keys come from a list given up front.
 * --screenshots stores one frame for each wait for a key and --png one copy for each picture
 * shown, so comparing the two tells which picture stood on the screen at which wait.
 */
#include "e2e_support.h"
#include "frontend/routines.h"

namespace e2e {
namespace {

using Viewing = Run;
using platform::Frame;
using platform::Rgb;

// Three 8-bit pictures A, B, C with different colours.
struct ThreePictures : Run {
  // The three names sort as A, B, C, the order in which "*.PCX" is walked; the tests that step
  // through pictures rely on it.
  void SetUp() override {
    put_pcx("A.PCX", 0);
    put_pcx("B.PCX", 50);
    put_pcx("C.PCX", 100);
  }
  // The --png copies of the shown pictures, by DOS name.
  Frame picture(const std::string& name) const { return host::read_png(file("png/" + name + ".png")).value(); }
};

// Follows one picture from file to screen: a 16-colour PCX is written, shown in mode 18 until Esc,
// and the single screenshot is checked as a whole and at chosen pixels.
TEST_F(Viewing, TheRoadOfOneRun) {
  test_support::PcxPicture p;
  p.width = 64;
  p.height = 48;
  // Each colour is 4 pixels wide and 3 high, moving on by one per step: (4, 0) gives 1, (0, 3)
  // gives 1 too, and (60, 3) gives 16 % 16 = 0.
  p.pixel = [](int x, int y) { return uint8_t((x / 4 + y / 3) % 16); };
  // Bit 2 of the colour number is red, bit 1 green, bit 0 blue: colour 5 becomes AA, 00, AA. The
  // low bit alone makes colour 1 the blue looked for at (4, 0).
  for (int i = 0; i < 16; ++i) {
    p.palette16[size_t(3 * i)] = uint8_t((i & 4) ? 0xAA : 0);
    p.palette16[size_t(3 * i + 1)] = uint8_t((i & 2) ? 0xAA : 0);
    p.palette16[size_t(3 * i + 2)] = uint8_t((i & 1) ? 0xAA : 0);
  }
  test_support::write_file(file("BILD.PCX"), test_support::pcx_planar16(p));
  const auto r = mavrok({"--display=none", "--keys=Esc", "--screenshots=shots", "BILD.PCX", "3", "18"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  const auto frames = shots();
  // Stops here on any other count, since the lines below index the first frame.
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].width, 640);
  EXPECT_EQ(frames[0].height, 480);
  // 27 is the character code of Esc, so the reference run gets the same words and the same key as
  // the program did.
  EXPECT_EQ(frames[0], reference_frames(dir.path(), {"BILD.PCX", "3", "18"}, {27}).at(0));
  // Colour 0 of the picture stands at (0, 0); colour 1 (blue) at (4, 0).
  EXPECT_EQ(frames[0].at(0, 0), (Rgb{0, 0, 0}));
  EXPECT_EQ(frames[0].at(4, 0), (Rgb{0, 0, 0xAA}));
  // The title "BILD: BILD.PCX" at row 24, column 10 of 8 x 16 cells, in colour 65 & 15 = 1.
  int lit = 0;
  for (int y = 384; y < 400; ++y) {
    for (int x = 80; x < 80 + 14 * 8; ++x) lit += frames[0].at(x, y) != Rgb{0, 0, 0};
  }
  // A lower bound out of 14 * 8 * 16 = 1792 pixels: it proves that text is there without fixing
  // the shape of the letters, which the reference frame covers.
  EXPECT_GT(lit, 100);
  EXPECT_EQ(files(), (Names{"BILD.PCX", "shots"}));
}

// After C has converted the picture the viewer waits again, and with no key left the display time
// of 0.05 ends that wait and the run.
TEST_F(Viewing, TheRoadOfOneRunWithConversionAndDisplayTime) {
  put_pcx("BILD.PCX");
  const auto r = mavrok({"--display=none", "--keys=C", "--screenshots=shots", "BILD.PCX", "3", "18", "0.05", "6"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(shots().size(), 2u) << "C, then the wait that runs out";
  EXPECT_EQ(files(), (Names{"BILD.OGF", "BILD.PCX", "shots"}));
}

TEST_F(ThreePictures, EveryKeyOfTheKeyTable) {
  // The keys include the edge cases: Backspace and PgUp on the first picture stay there, and x,
  // Space and Comma leave the last one standing. Twelve keys give eleven frames because Esc ends
  // the run.
  const auto r =
      mavrok({"--display=none", "--screenshots=shots", "--png=png",
              "--keys=Backspace,PgUp,Enter,Home,End,Backspace,PgDn,x,Space,Comma,Esc,Enter", "*.PCX", "3", "19"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(test_support::list_dir(file("png")), (Names{"A.png", "B.png", "C.png"}));
  const Frame a = picture("A"), b = picture("B"), c = picture("C");
  // Without a visible difference between pictures the sequence of frames below would prove
  // nothing.
  EXPECT_NE(a, b);
  // Waits: A (Backspace), A (PgUp), A (Enter), B (Home), A (End), C (Backspace), B (PgDn),
  // C (x), C (Space), C (Comma), C (Esc); the last Enter is never read.
  const std::vector<Frame> expected{a, a, a, b, a, c, b, c, c, c, c};
  EXPECT_EQ(shots(), expected);
}

// Upper and lower case P both print, and printing does not move on: each press is followed by
// another wait on the same picture, hence five frames for five keys.
TEST_F(ThreePictures, PPrintsTheScreenToPrintFiles) {
  const auto r =
      mavrok({"--display=none", "--screenshots=shots", "--png=png", "--keys=P,p,Enter,P,Esc", "*.PCX", "3", "19"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(shots().size(), 5u);
  // The number counts prints over the whole run, not per picture: two prints of A take 001 and
  // 002, the one of B after Enter takes 003.
  EXPECT_EQ(host::read_png(file("PRINT001.PNG")), picture("A"));
  EXPECT_EQ(host::read_png(file("PRINT002.PNG")), picture("A"));
  EXPECT_EQ(host::read_png(file("PRINT003.PNG")), picture("B"));
  EXPECT_FALSE(std::filesystem::exists(file("PRINT004.PNG")));
}

TEST_F(ThreePictures, SlideShowRunsToItsEnd) {
  // No keys are given, so each of the three waits must run out by itself; Enter on the last
  // picture is not needed to finish.
  const auto r = mavrok({"--display=none", "--screenshots=shots", "--png=png", "*.PCX", "3", "19", "0.05"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(shots(), (std::vector<Frame>{picture("A"), picture("B"), picture("C")}));
}

TEST_F(ThreePictures, DisplayTimeZeroWaitsForKeys) {
  // Zero is not the shortest time but no limit: A stays until Enter. When the key list is used up,
  // the next wait gets Esc, which keeps the run from hanging.
  const auto r = mavrok({"--display=none", "--screenshots=shots", "--keys=Enter", "*.PCX", "3", "19", "0"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(shots().size(), 2u) << "Enter on A, then Esc for the wait on B without a key";
}

// An unknown picture type ends the run at the first file: B and C are never mentioned, and neither
// a screenshot nor a PNG copy is made.
TEST_F(ThreePictures, UnknownTypeEndsWithoutWait) {
  const auto r = mavrok({"--display=none", "--screenshots=shots", "--png=png", "*.PCX", "5", "19"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err,
            "mavrok: A.PCX: not shown: picture type 5 names no format (0 OVI, 1 PIC, 2 IMG, 3 PCX, 6 OGF, 7 GX); "
            "the run ends here\n");
  EXPECT_TRUE(shots().empty());
  EXPECT_TRUE(test_support::list_dir(file("png")).empty());
}

TEST_F(ThreePictures, KeyCConvertsToEveryTargetType) {
  struct Target {
    const char* type;
    const char* name;
    bool written;  // IMG saves only the CGA modes; 4, 5, 8 and 12 name no format
  };
  const Target targets[] = {{"0", "A.SCN", true},  {"1", "A.PIC", true},  {"2", "A.IMG", false}, {"3", "A.PCX", true},
                            {"4", "A.XXX", false}, {"5", "A.XXX", false}, {"6", "A.OGF", true},  {"7", "A.GX1", true},
                            {"8", "", false},      {"12", "", false}};
  // All targets share one directory, so each round must leave it as it found it for the next check
  // of a written file to mean something.
  for (const Target& t : targets) {
    const auto r = mavrok({"--display=none", "--keys=C,Esc", "A.PCX", "3", "19", "0", t.type});
    EXPECT_EQ(r.exit_code, t.written ? 0 : 1) << t.type << ": " << r.err;
    // The message must open the output, so find gives position 0 when it was written and npos when
    // it is absent.
    EXPECT_EQ(r.err.find("mavrok: A.PCX: converted into"), t.written ? 0u : std::string::npos) << r.err;
    // Types 8 and 12 have no file name to look for; only their exit code and message are checked.
    if (*t.name) { EXPECT_EQ(std::filesystem::exists(file(t.name)), t.written) << t.name; }
    // Type 3 writes to A.PCX itself, which is the source of the later rounds and must stay.
    if (t.written && std::string(t.type) != "3") std::filesystem::remove(file(t.name));
  }
  // C without a target type is reported but does not count as an error, unlike a target that
  // cannot be written.
  const auto none = mavrok({"--display=none", "--keys=C,Esc", "A.PCX", "3", "19", "0"});
  EXPECT_EQ(none.exit_code, 0) << "no conversion asked for";
  EXPECT_EQ(none.err, "mavrok: A.PCX: not converted: no target type given (the fifth word)\n");
  EXPECT_EQ(files(), (Names{"A.PCX", "B.PCX", "C.PCX"}));
}

// A failed conversion does not end the viewer: both presses of C give the same message and a
// further wait, so there are three frames, and only the exit code remembers the failure.
TEST_F(Viewing, ANameWithoutDotConvertsToTheExtensionAlone) {
  put_pcx("BILD");
  const auto before = test_support::read_file(file("BILD"));
  // KONFILE becomes ".PCX", a name DOS refuses to create: nothing is written, nothing is lost.
  const auto r = mavrok({"--display=none", "--keys=C,C,Esc", "--screenshots=shots", "BILD", "3", "19", "0", "3"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err,
            "mavrok: BILD: not converted into .PCX: '.PCX' is no DOS file name\n"
            "mavrok: BILD: not converted into .PCX: '.PCX' is no DOS file name\n");
  EXPECT_EQ(shots().size(), 3u);
  EXPECT_EQ(files(), (Names{"BILD", "shots"}));
  EXPECT_EQ(test_support::read_file(file("BILD")), before);
}

// Round trip through OGF: the first run converts A and keeps its PNG copy, the second shows the
// converted file, and both must give the same pixels.
TEST_F(ThreePictures, ConvertedPictureShowsTheSame) {
  mavrok({"--display=none", "--keys=C,Esc", "--png=png", "A.PCX", "3", "19", "0", "6"});
  ASSERT_TRUE(std::filesystem::exists(file("A.OGF")));
  mavrok({"--display=none", "--keys=Esc", "--screenshots=ogf", "A.OGF", "6", "19"});
  EXPECT_EQ(shots("ogf").at(0), picture("A"));
}

TEST_F(ThreePictures, BatchShowsAndConvertsEveryPicture) {
  // Time 0 would wait for a key on each picture; --batch drops the waits and converts without C
  // being pressed.
  const auto r =
      mavrok({"--batch", "--display=none", "--screenshots=shots", "--png=png", "*.PCX", "3", "19", "0", "6"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err,
            "mavrok: A.PCX: converted into A.OGF\nmavrok: B.PCX: converted into B.OGF\nmavrok: C.PCX: converted into "
            "C.OGF\n")
      << "no progress line without a terminal";
  EXPECT_TRUE(shots().empty()) << "no key waits";
  EXPECT_EQ(test_support::list_dir(file("png")), (Names{"A.png", "B.png", "C.png"}));
  for (const char* name : {"A.OGF", "B.OGF", "C.OGF"}) EXPECT_TRUE(std::filesystem::exists(file(name))) << name;
}

TEST_F(ThreePictures, BatchProgressLineOnATerminal) {
  const test_support::RunSettings on_terminal{.errors_on_terminal = true};
  // The terminal turns each line end into CR LF.
  const auto shown = mavrok({"--batch", "--display=none", "*.PCX", "3", "19"}, on_terminal);
  EXPECT_EQ(shown.exit_code, 0);
  // Each progress line starts with a carriage return and ends with ESC [ K, which erases the rest
  // of the line, so a shorter name leaves nothing of a longer one. A single line end closes the
  // run.
  EXPECT_EQ(shown.err, "\rBild 1/3: A.PCX\x1b[K\rBild 2/3: B.PCX\x1b[K\rBild 3/3: C.PCX\x1b[K\r\n");
  // A run-time error takes the place of the progress line.
  const auto error = mavrok({"--batch", "--display=none", "A.PCX", "3", "19", "0", "-1"}, on_terminal);
  EXPECT_EQ(error.exit_code, 1);
  EXPECT_EQ(error.err, "\rBild 1/1: A.PCX\x1b[K\r\x1b[KProz MAVROK Zeile 0, subscript range\r\n");
  const auto nothing = mavrok({"--batch", "--display=none", "X*.PCX", "3", "19"}, on_terminal);
  // With no match there is no progress line, yet each message still clears the line before it is
  // written.
  EXPECT_EQ(nothing.err, "\r\x1b[Kmavrok: X*.PCX: no file matches\r\n\r\x1b[KProz MAVROK Zeile 0, type mismatch\r\n");
  // A message takes the line and the next picture's line follows.
  const auto converted = mavrok({"--batch", "--display=none", "A.PCX", "3", "19", "0", "6"}, on_terminal);
  // The first line end belongs to the message, the second closes the run.
  EXPECT_EQ(converted.err, "\rBild 1/1: A.PCX\x1b[K\r\x1b[Kmavrok: A.PCX: converted into A.OGF\r\n\r\n");
  // --quiet drops the line of a conversion written, never the progress line.
  const auto quiet = mavrok({"--batch", "--quiet", "--display=none", "A.PCX", "3", "19", "0", "6"}, on_terminal);
  EXPECT_EQ(quiet.err, "\rBild 1/1: A.PCX\x1b[K\r\n");
}

TEST_F(Viewing, PatternsWithADirectoryShowAndConvertThere) {
  std::filesystem::create_directories(file("pics/sub"));
  put_pcx("pics/sub/A.PCX");
  // Slashes, backslashes and capitals for a lower-case directory must all reach the same file.
  for (const char* pattern : {"pics/sub/*.PCX", "pics\\sub\\*.PCX", "PICS/SUB/A.PCX"}) {
    const auto r = mavrok({"--display=none", "--keys=C,Esc", "--png=png", pattern, "3", "19", "0", "6"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_TRUE(std::filesystem::exists(file("png/A.png"))) << pattern;
    EXPECT_TRUE(std::filesystem::exists(file("pics/sub/A.OGF"))) << pattern;
    EXPECT_EQ(files(), (Names{"pics", "png"})) << pattern;
    // Removes this round's output, or the next pattern could pass on files left by the one before.
    std::filesystem::remove_all(file("png"));
    std::filesystem::remove(file("pics/sub/A.OGF"));
  }
}

TEST_F(Viewing, LowercaseAndLongHostNames) {
  put_pcx("bild.pcx");
  put_pcx("Ein langer Name.pcx");
  // C is pressed on both pictures, so the result does not depend on which name comes first.
  const auto r = mavrok({"--display=none", "--keys=C,Enter,C,Esc", "--png=png", "*.pcx", "3", "19", "0", "6"});
  EXPECT_EQ(r.exit_code, 0);
  // An 8.3 name's copy and conversion by its DOS name, a long name's by its own base.
  EXPECT_EQ(test_support::list_dir(file("png")), (Names{"BILD.png", "Ein langer Name.png"}));
  EXPECT_EQ(files(), (Names{"BILD.OGF", "Ein langer Name.OGF", "Ein langer Name.pcx", "bild.pcx", "png"}));
}

TEST_F(Viewing, HerculesGraphicsScreenshot) {
  // The empty file cannot be shown, but the viewer has switched to graphics and still waits once,
  // which gives the screenshot whose size is checked.
  test_support::write_file(file("A.PCX"), {});
  const auto r = mavrok({"--display=none", "--adapter=hercules", "--screenshots=shots", "A.PCX", "3", "hg"});
  EXPECT_EQ(r.exit_code, 1) << "an empty file";
  const auto frames = shots();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].width, 720);
  EXPECT_EQ(frames[0].height, 348);
}

TEST_F(Viewing, VesaSlideShowOfTheSamples) {
  const char* source = std::getenv("MAVROK_SOURCE_DIR");
  // Without the environment variable the root is found from this source path: three steps up from
  // tests/e2e/viewing_test.cpp.
  const std::filesystem::path root = source ? std::filesystem::path(source)
                                            : std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();
  // Works on a copy, so nothing is written into the source tree.
  std::filesystem::copy(root / "samples", file("samples"));
  const auto r = mavrok({"--display=none", "--screenshots=shots", "samples/*.PCX", "3", "257", "0.01"});
  EXPECT_EQ(r.exit_code, 0);
  const auto frames = shots();
  ASSERT_GE(frames.size(), 2u);
  // Mode 257 is VESA 0x101, which is 640 pixels wide.
  for (const Frame& f : frames) EXPECT_EQ(f.width, 640);
}

// A 480-line screen converted into GX keeps every line: the GX file shows what the OGF showed.
TEST_F(Viewing, AGxOfA480LineScreenShowsItWhole) {
  const char* source = std::getenv("MAVROK_SOURCE_DIR");
  const std::filesystem::path root = source ? std::filesystem::path(source)
                                            : std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();
  std::filesystem::copy(root / "samples" / "RINGS.OGF", file("RINGS.OGF"));
  // The PNG copy taken here is the reference; target type 7 writes RINGS.GX1, which the second run
  // reads.
  ASSERT_EQ(mavrok({"--display=none", "--batch", "--png=ogf", "RINGS.OGF", "6", "18", "0", "7"}).exit_code, 0);
  ASSERT_EQ(mavrok({"--display=none", "--batch", "--png=gx", "RINGS.GX1", "7", "18"}).exit_code, 0);
  const std::optional<Frame> shown = host::read_png(file("ogf") / "RINGS.png");
  const std::optional<Frame> restored = host::read_png(file("gx") / "RINGS.png");
  ASSERT_TRUE(shown && restored);
  // Makes sure the reference really has 480 lines; two equally shortened pictures would also
  // compare equal.
  ASSERT_EQ(shown->height, 480);
  EXPECT_TRUE(*restored == *shown);
}

}  // namespace
}  // namespace e2e
