// The host tools as a user runs them: --identify lines, PNG copies of pictures of any name,
// thumbnails, their messages and exit status.
#include <sys/stat.h>

#include <sstream>

#include "e2e_support.h"

namespace e2e {
namespace {

using HostTools = Run;

// A line that ends in a tab yields no empty last field, because getline finds nothing after the
// final delimiter. "a\tb\t" gives two fields, while an empty field between two tabs is kept. A
// count of five therefore also proves that the fifth field holds text.
std::vector<std::vector<std::string>> tab_lines(const std::string& out) {
  std::vector<std::vector<std::string>> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> fields;
    std::istringstream f(line);
    for (std::string field; std::getline(f, field, '\t');) fields.push_back(field);
    lines.push_back(fields);
  }
  return lines;
}

// Copies from the top left corner. No bounds are checked here, so w and h must not exceed the size
// of the screen.
platform::Frame crop(const platform::Frame& screen, int w, int h) {
  platform::Frame out = platform::Frame::blank(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) out.set(x, y, screen.at(x, y));
  return out;
}

// One file that can be placed stands beside three that cannot. Each name still gets its line on
// standard output, in the order given, and a single failure is enough for exit status 1.
TEST_F(HostTools, IdentifyGivesFiveFieldsAndFailsForFilesNotPlaced) {
  put_pcx("my photo.pcx");
  test_support::write_file(file("notes.txt"), {'h', 'i', '\n'});
  test_support::write_file(file("empty"), {});
  const auto r = mavrok({"--identify", "my photo.pcx", "notes.txt", "empty", "missing.pcx"});
  EXPECT_EQ(r.exit_code, 1);
  const auto lines = tab_lines(r.out);
  ASSERT_EQ(lines.size(), 4u) << r.out;
  for (const auto& fields : lines) EXPECT_EQ(fields.size(), 5u) << r.out;
  EXPECT_EQ((std::vector<std::string>(lines[0].begin(), lines[0].begin() + 4)),
            (std::vector<std::string>{"my photo.pcx", "3", "19", "svga"}));
  // A file that is not placed has a dash for type, mode and adapter, which join to "---". The
  // reason stands in the fifth field.
  for (size_t i = 1; i < 4; ++i) EXPECT_EQ(lines[i][1] + lines[i][2] + lines[i][3], "---") << r.out;
  EXPECT_NE(lines[1][4].find("text"), std::string::npos);
  EXPECT_NE(lines[2][4].find("empty"), std::string::npos);
  // One message for each file not placed; the placed photo adds none.
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 3) << r.err;

  // A named pipe is no file to read: answered at once, not waited on.
  ASSERT_EQ(::mkfifo(file("pipe").c_str(), 0600), 0);
  // Opening a pipe for reading normally blocks until a writer opens it, and nothing here ever
  // does.
  const auto pipe = mavrok({"--identify", "pipe"}, 20);
  EXPECT_EQ(pipe.exit_code, 1);
  EXPECT_NE(pipe.out.find("not a regular file"), std::string::npos) << pipe.out;
  // With type and mode given, the refusal cannot depend on working out the format from the
  // contents.
  const auto pipe_png = mavrok({"--to-png=out", "--type=3", "--mode=19", "pipe"}, 20);
  EXPECT_EQ(pipe_png.exit_code, 1);

  const auto placed = mavrok({"--identify", "my photo.pcx"});
  EXPECT_EQ(placed.exit_code, 0);
  EXPECT_EQ(placed.err, "");
  // Naming no file at all is a usage error with status 2, distinct from status 1 for a file that
  // fails.
  EXPECT_EQ(mavrok({"--identify"}).exit_code, 2);
}

TEST_F(HostTools, ToPngSavesEachPictureAsTheViewerShowsIt) {
  put_pcx("my photo.pcx", 0, 40, 30);
  put_pcx("B.PCX", 5, 33, 17);
  test_support::write_file(file("notes.txt"), {'h', 'i', '\n'});
  std::filesystem::create_directory(file("sub"));
  put_pcx("sub/B.pcx", 9);  // the same base name as B.PCX: each under its whole name
  // notes.txt fails in the middle of the list, so the sub/B.pcx after it shows that the run goes
  // on.
  const auto r = mavrok({"--to-png=out", "my photo.pcx", "B.PCX", "notes.txt", "sub/B.pcx"});
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(files(), (Names{"B.PCX", "my photo.pcx", "notes.txt", "out", "sub"}));
  // All copies go flat into one directory. "my photo" occurs once and drops its extension; the two
  // pictures called B keep theirs, and those copies differ only in letter case.
  EXPECT_EQ(test_support::list_dir(file("out")), (Names{"B.PCX.png", "B.pcx.png", "my photo.png"}));
  EXPECT_NE(r.err.find("mavrok: notes.txt: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("mavrok: sub/B.pcx: saved as out/B.pcx.png"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("mavrok: B.PCX: saved as out/B.PCX.png"), std::string::npos) << r.err;

  // The picture's own area of what an ordinary run shows, without its title line.
  struct Expected {
    // The ordinary run is given the 8.3 alias, while the PNG is named after the host's own file.
    const char* dos_name;
    const char* png;
    int width, height;
  };
  for (const Expected& e :
       {Expected{"MYPHOT~1.PCX", "out/my photo.png", 40, 30}, Expected{"B.PCX", "out/B.PCX.png", 33, 17}}) {
    const std::vector<platform::Frame> screens = reference_frames(dir.path(), {e.dos_name, "3", "19"}, {27});
    ASSERT_FALSE(screens.empty()) << e.dos_name;
    const std::optional<platform::Frame> png = host::read_png(file(e.png));
    ASSERT_TRUE(png) << e.png;
    EXPECT_TRUE(*png == crop(screens.front(), e.width, e.height)) << e.png;
  }

  const auto wide = mavrok({"--to-png=four", "--aspect=4:3", "--quiet", "B.PCX"});
  EXPECT_EQ(wide.exit_code, 0);
  EXPECT_EQ(wide.err, "");
  const std::optional<platform::Frame> png = host::read_png(file("four/B.png"));
  ASSERT_TRUE(png);
  EXPECT_EQ(png->width, 33);
  // 17 * 240 / 200 is 20.4, which gives 20 whole lines. The width stays at 33, so only the height
  // is scaled.
  EXPECT_EQ(png->height, 20);  // 17 lines of a 200-line screen shown as 240
}

// Every format, written by the program's own conversion, comes out as the screen of an ordinary
// run without its title.
TEST_F(HostTools, ToPngOfEachFormatIsTheScreenOfAnOrdinaryRun) {
  test_support::write_file(file("BILD.PCX"), test_support::pcx_8bit(test_support::test_blocks_8bit(320, 200)));
  // Few changes from line to line, as a GX file holds them.
  test_support::PcxPicture bands;
  bands.width = 640, bands.height = 480;
  // x / 80 and y / 60 each run from 0 to 7, so the sum stays within 0 to 14. Lines differ from the
  // one above only at every 60th row.
  bands.pixel = [](int x, int y) { return uint8_t((x / 80 + y / 60) % 16); };
  for (int i = 0; i < 48; ++i) bands.palette16[size_t(i)] = uint8_t(i * 5);
  test_support::write_file(file("BAND.PCX"), test_support::pcx_planar16(bands));
  struct Conversion {
    const char* source;
    const char* mode;
    const char* type;
    const char* name;
  };
  // The modes follow what each writer can hold: IMG keeps no mode 19 screen, and GX files hold 4-6
  // and 13-18 on this adapter, hence the separate 16-colour source for mode 18.
  const Conversion conversions[] = {
      {"BILD.PCX", "19", "0", "BILD.SCN"}, {"BILD.PCX", "19", "1", "BILD.PIC"}, {"BILD.PCX", "6", "2", "BILD.IMG"},
      {"BILD.PCX", "19", "6", "BILD.OGF"}, {"BAND.PCX", "18", "7", "BAND.GX1"},
  };
  for (const Conversion& c : conversions) {
    ASSERT_EQ(mavrok({"--batch", "--display=none", "--quiet", c.source, "3", c.mode, "0", c.type}).exit_code, 0);
    ASSERT_TRUE(std::filesystem::exists(file(c.name))) << c.name;
    // The output directory is named after the type number, so the four copies called BILD.png do
    // not meet.
    const auto r = mavrok({"--to-png=" + std::string(c.type), "--quiet", c.name});
    EXPECT_EQ(r.exit_code, 0) << c.name << ": " << r.err;
    // The += applies to the whole joined path: type "7" and BAND.GX1 give 7/BAND.png.
    const std::optional<platform::Frame> png =
        host::read_png(file(c.type / std::filesystem::path(c.name).stem() += ".png"));
    const std::vector<platform::Frame> screens = reference_frames(dir.path(), {c.name, c.type, c.mode}, {27});
    ASSERT_TRUE(png) << c.name;
    ASSERT_FALSE(screens.empty()) << c.name;
    // Sizes must agree before the loop below, which reads both frames at the same coordinates.
    ASSERT_EQ(png->width, screens.front().width) << c.name;
    ASSERT_EQ(png->height, screens.front().height) << c.name;
    // A GX file restores only the bytes that change from line to line: the ordinary run keeps
    // its title "BILD: NAME" (text row 24 from column 10) where the picture leaves it.
    const int cell_height = png->height == 480 ? 16 : 8;
    // Characters are 8 pixels wide. "BILD: BAND.GX1" has 14 of them, so its title covers x from 80
    // to 191, and with 16-line cells y from 384 to 399.
    const int title_width = int(std::string("BILD: ").size() + std::string(c.name).size()) * 8;
    int outside_title = 0;
    for (int y = 0; y < png->height; ++y) {
      for (int x = 0; x < png->width; ++x) {
        const bool in_title = y / cell_height == 24 && x >= 80 && x < 80 + title_width;
        // Differences are counted rather than checked one by one, so a mismatch gives one failure
        // with its extent.
        outside_title += !in_title && png->at(x, y) != screens.front().at(x, y);
      }
    }
    EXPECT_EQ(outside_title, 0) << c.name;
  }
}

TEST_F(HostTools, ToPngTakesTheTypeAndModeGivenAndShowsProgressOnATerminal) {
  put_pcx("A.PCX");
  put_pcx("B.PCX", 3);
  // A forced mode that is too small for the picture still succeeds, with a message naming the mode
  // that fits.
  const auto forced = mavrok({"--to-png=out", "--type=3", "--mode=18", "A.PCX"});
  EXPECT_EQ(forced.exit_code, 0) << forced.err;
  EXPECT_NE(forced.err.find("does not show it whole"), std::string::npos) << forced.err;
  EXPECT_NE(forced.err.find("mode 19 does"), std::string::npos) << forced.err;

  // Type 6 comes without a mode here; the message has to point to the missing option.
  const auto refused = mavrok({"--to-png=out", "--type=6", "B.PCX"});
  EXPECT_EQ(refused.exit_code, 1) << refused.err;
  EXPECT_NE(refused.err.find("--mode"), std::string::npos) << refused.err;

  // "terminal" is only the name of the output directory; the option after the arguments is what
  // puts standard error on a terminal.
  const auto shown = mavrok({"--to-png=terminal", "A.PCX", "B.PCX"}, {.errors_on_terminal = true});
  EXPECT_EQ(shown.exit_code, 0);
  EXPECT_NE(shown.err.find("PNG 2/2: B.PCX"), std::string::npos) << shown.err;
  EXPECT_EQ(test_support::list_dir(file("terminal")), (Names{"A.png", "B.png"}));
}

TEST_F(HostTools, ViewShowsAFileOfAnyNameInItsOwnMode) {
  std::filesystem::create_directory(file("pics"));
  put_pcx("pics/my photo.pcx", 2, 40, 30);
  const auto r = mavrok({"--view", "--display=none", "--keys=S,Esc", "pics/my photo.pcx"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  ASSERT_EQ(mavrok({"--to-png=out", "pics/my photo.pcx"}).exit_code, 0);
  // The S key saves beside the picture under its whole name plus .png, whereas --to-png drops the
  // extension. Both must hold the same pixels.
  const std::optional<platform::Frame> saved = host::read_png(file("pics/my photo.pcx.png"));
  ASSERT_TRUE(saved) << r.err;
  EXPECT_TRUE(*saved == *host::read_png(file("out/my photo.png")));

  test_support::write_file(file("notes.txt"), {'h', 'i', '\n'});
  EXPECT_EQ(mavrok({"--view", "--display=none", "notes.txt"}).exit_code, 1);
  EXPECT_EQ(mavrok({"--view", "--display=none", "a", "b"}).exit_code, 1);
}

TEST_F(HostTools, ThumbnailAsAFileManagerRunsIt) {
  put_pcx("A.PCX", 0, 320, 200);
  test_support::write_file(file("notes.txt"), {'h', 'i', '\n'});
  const auto r = mavrok({"--thumbnail=128", file("A.PCX").string(), file("thumb.png").string()});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const std::optional<platform::Frame> thumb = host::read_png(file("thumb.png"));
  ASSERT_TRUE(thumb);
  EXPECT_EQ(thumb->width, 128);
  // The 320 x 200 screen is shown at 4:3, so 128 across gives 96 down; square pixels would give
  // 80.
  EXPECT_EQ(thumb->height, 96);

  EXPECT_EQ(mavrok({"--thumbnail=128", "notes.txt", "n.png"}).exit_code, 1);
  // A missing output name is a usage error, unlike the unreadable picture above, which ends with
  // 1.
  EXPECT_EQ(mavrok({"--thumbnail=128", "A.PCX"}).exit_code, 2);
  EXPECT_FALSE(std::filesystem::exists(file("n.png")));

  // After --, as the thumbnailer's Exec line has it, names beginning with - are names.
  std::filesystem::copy_file(file("A.PCX"), file("-h"));
  const auto dashed = mavrok({"--thumbnail=128", "--", "-h", "-V.png"});
  EXPECT_EQ(dashed.exit_code, 0) << dashed.err;
  EXPECT_EQ(dashed.out, "");
  // The copy called -h has no extension, yet must give the same thumbnail. thumb is known to hold
  // a picture, so a missing -V.png fails this comparison too.
  EXPECT_EQ(host::read_png(file("-V.png")), thumb);
}

}  // namespace
}  // namespace e2e
