// Host names that are no 8.3 names, as cameras, downloads and other programs give them: every
// message, title and written file names the host's own file, never its DOS alias.
#include "e2e_support.h"
#include "host/common/shown_name.h"
#include "support/command.h"

namespace e2e {
namespace {

struct LongNames : Run {
  void put_photo(const std::string& name) const {
    platform::Frame f = platform::Frame::blank(40, 30);
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) f.set(x, y, {uint8_t(x * 6), uint8_t(y * 8), 90});
    test_support::write_file(file(name), host::encode_png(f));
  }
  std::string text_of(const std::string& name) const {
    const std::vector<uint8_t> bytes = test_support::read_file(file(name));
    return std::string(bytes.begin(), bytes.end());
  }
};

TEST_F(LongNames, ConversionsAndCopiesTakeTheLongNameAndShortNamesStayAsTheyWere) {
  put_pcx("holiday photo 1995.pcx", 10);
  test_support::write_file(file("holiday photo 2000.ogf"), {'k', 'e', 'e', 'p'});  // another picture's conversion
  put_pcx("BILD.PCX", 20);
  put_pcx("klein.pcx", 30);
  const auto r = mavrok({"--display=none", "--batch", "--png=png", "*.PCX", "3", "19", "0", "6"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err,
            "mavrok: BILD.PCX: converted into BILD.OGF\n"
            "mavrok: holiday photo 1995.pcx: converted into holiday photo 1995.ogf\n"
            "mavrok: klein.pcx: converted into KLEIN.OGF\n");
  EXPECT_EQ(files(), (Names{"BILD.OGF", "BILD.PCX", "KLEIN.OGF", "holiday photo 1995.ogf", "holiday photo 1995.pcx",
                            "holiday photo 2000.ogf", "klein.pcx", "png"}));
  EXPECT_EQ(text_of("holiday photo 2000.ogf"), "keep") << "a file of another long name is never taken";
  EXPECT_EQ(test_support::list_dir(file("png")), (Names{"BILD.png", "KLEIN.png", "holiday photo 1995.png"}));

  // Shown again: the conversion replaces the file it made; the DOS program names it by its alias.
  const auto again = mavrok({"--display=none", "--batch", "HOLIDA~1.PCX", "3", "19", "0", "6"});
  EXPECT_EQ(again.err, "mavrok: holiday photo 1995.pcx: converted into holiday photo 1995.ogf\n");
  const auto alias = mavrok({"--display=none", "--batch", "HOLIDA~1.OGF", "6", "19"});
  EXPECT_EQ(alias.exit_code, 0) << alias.err;
  EXPECT_EQ(files().size(), 8u);
}

TEST_F(LongNames, ALongNameInEveryMessage) {
  put_pcx("Scan 2024\x1b[2J.pcx", 10);
  // The IMG writer keeps no mode-19 screen: the refusal names the long file it would have made.
  const auto refused = mavrok({"--display=none", "--batch", "SCAN20~1.PCX", "3", "19", "0", "2"});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_EQ(refused.err.rfind("mavrok: Scan 2024\\033[2J.pcx: not converted into Scan 2024\\033[2J.IMG: ", 0), 0u)
      << refused.err;
  EXPECT_EQ(files(), Names{"Scan 2024\x1b[2J.pcx"});
  // The progress line on a terminal.
  const auto progress =
      mavrok({"--display=none", "--batch", "SCAN20~1.PCX", "3", "19"}, {.errors_on_terminal = true});
  EXPECT_NE(progress.err.find("Bild 1/1: Scan 2024\\033[2J.pcx"), std::string::npos) << progress.err;
  EXPECT_EQ(progress.err.find("SCAN20~1"), std::string::npos) << progress.err;
}

TEST_F(LongNames, MadePicturesTakeTheHostNameOfTheirImage) {
  put_photo("my photo.png");
  put_photo("Beach Day.PNG");
  put_photo("SUN.PNG");
  put_photo("my photo.gif");  // not a GIF: the name is what counts, and it gives my photo.pcx again
  test_support::write_file(file("elsewhere"), {'k'});
  std::filesystem::create_directory(file("out"));
  std::filesystem::create_symlink("../elsewhere", file("out/my photo.pcx"));
  const auto r = mavrok({"--make=3", "--mode=19", "--out=out", "my photo.png", "Beach Day.PNG", "SUN.PNG",
                         "my photo.gif"});
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_EQ(r.err,
            "mavrok: my photo.png: made my photo.pcx in mode 19 (320 x 200, 256 colours)\n"
            "mavrok: Beach Day.PNG: made Beach Day.PCX in mode 19 (320 x 200, 256 colours)\n"
            "mavrok: SUN.PNG: made SUN.PCX in mode 19 (320 x 200, 256 colours)\n"
            "mavrok: my photo.gif: not made: my photo.pcx is already made from my photo.png in this run\n");
  EXPECT_EQ(test_support::list_dir(file("out")), (Names{"Beach Day.PCX", "SUN.PCX", "my photo.pcx"}));
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(file("out/my photo.pcx"))))
      << "the link is replaced, never followed";
  EXPECT_EQ(text_of("elsewhere"), "k");
  const auto shown = mavrok({"--identify", "out/my photo.pcx"});
  EXPECT_EQ(shown.out.substr(0, shown.out.find('\t', shown.out.find('\t') + 1)), "out/my photo.pcx\t3");
}

}  // namespace
}  // namespace e2e
