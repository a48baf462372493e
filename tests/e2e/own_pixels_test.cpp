// Pictures that no mode shows whole (24-bit colour, larger than every screen, GEM IMG lines no
// screen has or several planes): the host tools write the file's own pixels, as the peers decode them, and say so;
// pictures shown only in part, folders that cannot be made and adapters without the mode give
// status 1; "-" as a stream for the host tools.
#include <functional>

#include "e2e_support.h"
#include "support/pillow.h"
#include "support/command.h"

namespace e2e {
namespace {

using OwnPixelsTools = Run;
using Bytes = std::vector<uint8_t>;

// The Debian interpreter, which finds the Debian Pillow (python3-pil).

// 24-bit colour: red, green and blue planes of B = width bytes, then `extra` planes of 0x80.
using Colour = std::function<platform::Rgb(int x, int y)>;
Bytes rgb_pcx(int width, int height, const Colour& colour, int extra = 0) {
  test_support::PcxPicture size;
  size.width = width, size.height = height;
  return test_support::pcx_of_lines(size, 8, 3 + extra, width, [&](int y) {
    Bytes l(size_t(width) * size_t(3 + extra), 0x80);
    for (int x = 0; x < width; ++x) {
      const platform::Rgb c = colour(x, y);
      l[size_t(x)] = c.r, l[size_t(width + x)] = c.g, l[size_t(2 * width + x)] = c.b;
    }
    return l;
  });
}

platform::Frame frame_of(int width, int height, const Colour& colour) {
  platform::Frame f = platform::Frame::blank(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) f.set(x, y, colour(x, y));
  return f;
}

// Pillow's pixels of a file as RGB, nullopt when Pillow is missing; a file it cannot read fails.
std::optional<Bytes> pillow_rgb(const std::filesystem::path& file) {
  if (!test_support::have_pillow()) return std::nullopt;
  std::optional<Bytes> rgb = test_support::pillow_rgb(file);
  EXPECT_TRUE(rgb) << "Pillow could not read " << file;
  return rgb ? rgb : Bytes{};
}

void expect_as_pillow_decodes(const std::filesystem::path& file, const platform::Frame& png) {
  if (const std::optional<Bytes> pillow = pillow_rgb(file)) { EXPECT_TRUE(*pillow == png.rgb) << file; }
}

// A shell command run in the test's directory with the program as $M.
test_support::CommandResult in_shell(const std::filesystem::path& dir, const std::string& command) {
  return test_support::run_command(
      "cd '" + dir.string() + "' && M='" + test_support::mavrok_binary().string() + "' && " + command, 60000);
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(OwnPixelsTools, TwentyFourBitPcxIsWrittenInItsOwnColours) {
  const Colour colour = [](int x, int y) { return platform::Rgb{uint8_t(x * 2), uint8_t(y * 4), uint8_t(x + y)}; };
  test_support::write_file(file("T24.PCX"), rgb_pcx(100, 60, colour));
  test_support::write_file(file("T32.PCX"), rgb_pcx(100, 60, colour, 1));
  const auto r = mavrok({"--to-png=out", "T24.PCX", "T32.PCX"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(has(r.err,
                  "T24.PCX: a PCX version 5, 100 x 60, 24-bit colour, which no mode shows whole: written "
                  "from the file's own pixels"))
      << r.err;
  EXPECT_TRUE(has(r.err, "saved as out/T24.png (type 3, its own pixels)")) << r.err;
  for (const char* name : {"T24", "T32"}) {
    const std::optional<platform::Frame> png = host::read_png(file("out") / (std::string(name) + ".png"));
    ASSERT_TRUE(png) << name;
    EXPECT_EQ(*png, frame_of(100, 60, colour)) << name;
  }
  expect_as_pillow_decodes(file("T24.PCX"), *host::read_png(file("out/T24.png")));

  // Square pixels: a thumbnail keeps the picture's own shape.
  EXPECT_EQ(mavrok({"--thumbnail=50", "T24.PCX", "t.png"}).exit_code, 0);
  const std::optional<platform::Frame> thumb = host::read_png(file("t.png"));
  ASSERT_TRUE(thumb);
  EXPECT_EQ(thumb->width, 50);
  EXPECT_EQ(thumb->height, 30);
}

TEST_F(OwnPixelsTools, TheWarningsNameTheFormThatNoModeShows) {
  // A 640 x 480 screen of 24-bit colour: its header names mode 257's screen.
  const Colour colour = [](int x, int y) { return platform::Rgb{uint8_t(x / 64 * 25), uint8_t(y / 48 * 25), 99}; };
  test_support::write_file(file("T24.PCX"), rgb_pcx(640, 480, colour));
  const auto asked = mavrok({"--to-png=out", "--mode=257", "T24.PCX"});
  EXPECT_EQ(asked.exit_code, 0) << asked.err;
  EXPECT_TRUE(has(asked.err,
                  "mode 257 does not show a PCX version 5, 640 x 480, 24-bit colour whole, nor does any "
                  "mode; without --mode its own pixels are written"))
      << asked.err;
  EXPECT_FALSE(has(asked.err, "mode 257 does\n")) << asked.err;

  const auto viewer = mavrok({"--display=none", "--batch", "T24.PCX", "3", "257"});
  EXPECT_TRUE(has(viewer.err, "no mode shows a PCX version 5, 640 x 480, 24-bit colour whole")) << viewer.err;

  const auto own = mavrok({"--to-png=own", "T24.PCX"});
  EXPECT_EQ(own.exit_code, 0) << own.err;
  EXPECT_EQ(host::read_png(file("own/T24.png")), frame_of(640, 480, colour));
}

TEST_F(OwnPixelsTools, PcxLargerThanEveryScreenIsWrittenWhole) {
  test_support::write_file(file("BIG.PCX"), test_support::pcx_8bit(test_support::test_blocks_8bit(1600, 1200)));
  const auto identify = mavrok({"--identify", "BIG.PCX"});
  EXPECT_EQ(identify.exit_code, 0);
  EXPECT_TRUE(has(identify.out,
                  "no mode shows it whole; the nearest is mode 0x105, 1024 x 768, 256 colours; "
                  "confidence low"))
      << identify.out;
  const auto r = mavrok({"--to-png=out", "BIG.PCX"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(has(r.err, "which no mode shows whole: written from the file's own pixels")) << r.err;
  const std::optional<platform::Frame> png = host::read_png(file("out/BIG.png"));
  ASSERT_TRUE(png);
  EXPECT_EQ(png->width, 1600);
  EXPECT_EQ(png->height, 1200);
  expect_as_pillow_decodes(file("BIG.PCX"), *png);

  // Cut: written as far as it goes, and status 1.
  const Bytes whole = test_support::read_file(file("BIG.PCX"));
  test_support::write_file(file("CUT.PCX"), Bytes(whole.begin(), whole.begin() + 20000));
  const auto cut = mavrok({"--to-png=out", "CUT.PCX"});
  EXPECT_EQ(cut.exit_code, 1);
  EXPECT_TRUE(has(cut.err, "CUT.PCX: shown only in part: the file ends early, in picture line")) << cut.err;
  EXPECT_TRUE(std::filesystem::exists(file("out/CUT.png")));
}

// A GEM bit image's header: version 1, 8 words, one plane, pattern length 2, 640 x lines.
Bytes gem_header(int width, int lines) {
  Bytes b = {0, 1, 0, 8, 0, 1, 0, 2, 0, 0x55, 0, 0x55, 0, 0, 0, 0};
  b[12] = uint8_t(width >> 8), b[13] = uint8_t(width), b[14] = uint8_t(lines >> 8), b[15] = uint8_t(lines);
  return b;
}

TEST_F(OwnPixelsTools, GemImagesNoScreenShowsAreWrittenInkOnPaper) {
  // 640 x 480 in every kind of record: each pair of lines is one line repeated; a line is five
  // bytes of ink (a solid run), the pattern AA 55 three times, the bit string 0F F0, then paper.
  Bytes img = gem_header(640, 480);
  for (int pair = 0; pair < 240; ++pair) {
    const Bytes records = {0x00, 0x00, 0xFF, 0x02, 0x85, 0x00, 0x03, 0xAA, 0x55, 0x80, 0x02, 0x0F, 0xF0, 0x43};
    img.insert(img.end(), records.begin(), records.end());
  }
  test_support::write_file(file("BIG.IMG"), img);
  const Bytes line = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0x0F, 0xF0};
  const Colour colour = [&](int x, int) {
    const size_t byte = size_t(x) / 8;
    const bool ink = byte < line.size() && (line[byte] >> (7 - x % 8)) & 1;
    return ink ? platform::Rgb{0, 0, 0} : platform::Rgb{255, 255, 255};
  };

  // The lines of 80 bytes of the CGA's screen, 348 of them: on the Hercules screen they shear.
  Bytes sheared = gem_header(640, 348);
  for (int y = 0; y < 348; ++y) {
    sheared.insert(sheared.end(), {0x80, 80});
    sheared.insert(sheared.end(), line.begin(), line.end());
    sheared.insert(sheared.end(), 80 - line.size(), 0);
  }
  test_support::write_file(file("LONG.IMG"), sheared);

  const auto identify = mavrok({"--identify", "BIG.IMG", "LONG.IMG"});
  EXPECT_TRUE(has(identify.out,
                  "larger than the Hercules screen: no mode shows it whole; the nearest is Hercules "
                  "graphics"))
      << identify.out;
  EXPECT_TRUE(has(identify.out, "lines of 80 bytes, which no screen of its size has: no mode shows it whole"))
      << identify.out;
  EXPECT_FALSE(has(identify.out, "confidence high")) << identify.out;

  const auto r = mavrok({"--to-png=out", "BIG.IMG", "LONG.IMG"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(host::read_png(file("out/BIG.png")), frame_of(640, 480, colour));
  EXPECT_EQ(host::read_png(file("out/LONG.png")), frame_of(640, 348, colour));
  // netpbm's reading of the same file, where it is installed.
  if (test_support::run_command("command -v gemtopnm >/dev/null").status == 0) {
    const auto peer = in_shell(dir.path(), "gemtopnm BIG.IMG | pnmtopng > peer.png");
    ASSERT_EQ(peer.status, 0);
    EXPECT_EQ(host::read_png(file("peer.png")), host::read_png(file("out/BIG.png")));
  }
}

TEST_F(OwnPixelsTools, PicturesNotWhollyWrittenAndFoldersNotMadeGiveStatusOne) {
  put_pcx("A.PCX", 0, 320, 200);
  const Bytes whole = test_support::read_file(file("A.PCX"));
  test_support::write_file(file("CUT.PCX"),
                           Bytes(whole.begin(), whole.begin() + Bytes::difference_type(whole.size() / 2)));
  const auto cut = mavrok({"--to-png=out", "CUT.PCX"});
  EXPECT_EQ(cut.exit_code, 1);
  EXPECT_TRUE(has(cut.err, "CUT.PCX: shown only in part: the file ends early, in picture line")) << cut.err;

  const auto cga = mavrok({"--to-png=out", "--adapter=cga", "A.PCX"});
  EXPECT_EQ(cga.exit_code, 1);
  EXPECT_TRUE(has(cga.err,
                  "A.PCX: the cga adapter has no mode for a PCX version 5, 320 x 200, 256 colours; mode 19 "
                  "with --adapter=svga shows it"))
      << cga.err;
  EXPECT_FALSE(std::filesystem::exists(file("out/A.png")));

  test_support::write_file(file("plain"), {});
  for (const char* option : {"--png=plain/x", "--screenshots=plain/x"}) {
    const auto r = mavrok({option, "--display=none", "A.PCX", "3", "19"});
    EXPECT_EQ(r.exit_code, 1) << option;
    EXPECT_TRUE(has(r.err, "cannot create the directory")) << r.err;
  }
}

TEST_F(OwnPixelsTools, OgfLargerThanEveryScreenAndGemPlanesAreWrittenWhole) {
  // 1600 x 1200 of colour 7 without a palette block: the reader's grey of the start colour 7.
  Bytes ogf = {'V',  'O',  'I',  1,    0,    0, 0, 0, 0x3F, 0x06, 0xAF, 0x04,
               0x40, 0x06, 0xB0, 0x04, 0x13, 0, 1, 1, 8,    0x40, 0x06};
  ogf.resize(32, 0);
  for (int y = 0; y < 1200; ++y) {
    for (int run = 0; run < 6; ++run) ogf.insert(ogf.end(), {0xFF, 255, 7});
    ogf.insert(ogf.end(), {0xFF, 70, 7});
  }
  test_support::write_file(file("BIG.OGF"), ogf);
  const auto big = mavrok({"--to-png=out", "BIG.OGF"});
  EXPECT_EQ(big.exit_code, 0) << big.err;
  EXPECT_TRUE(has(big.err,
                  "BIG.OGF: an OGF, 1600 x 1200, 256 colours, which no mode shows whole: written from the "
                  "file's own pixels"))
      << big.err;
  EXPECT_EQ(host::read_png(file("out/BIG.png")), frame_of(1600, 1200, [](int, int) {
              return platform::Rgb{170, 170, 170};
            }));

  // 16 x 1 pixels of 4 planes, pixel x of colour x: GEM's 16 colours, white first, as ffmpeg shows them.
  Bytes gem = {0, 1, 0, 8, 0, 4, 0, 2, 0, 0x55, 0, 0x55, 0, 16, 0, 1};
  for (const Bytes& plane : {Bytes{0x55, 0x55}, Bytes{0x33, 0x33}, Bytes{0x0F, 0x0F}, Bytes{0x00, 0xFF}})
    gem.insert(gem.end(), {0x80, 2, plane[0], plane[1]});
  test_support::write_file(file("PLANES.IMG"), gem);
  const auto identify = mavrok({"--identify", "PLANES.IMG"});
  EXPECT_TRUE(has(identify.out, "a mode shows only its first plane: no mode shows it whole")) << identify.out;
  const auto planes = mavrok({"--to-png=out", "PLANES.IMG"});
  EXPECT_EQ(planes.exit_code, 0) << planes.err;
  const std::optional<platform::Frame> png = host::read_png(file("out/PLANES.png"));
  ASSERT_TRUE(png);
  EXPECT_EQ(png->at(0, 0), (platform::Rgb{255, 255, 255}));
  EXPECT_EQ(png->at(1, 0), (platform::Rgb{255, 0, 0}));
  EXPECT_EQ(png->at(15, 0), (platform::Rgb{0, 0, 0}));
  const test_support::CommandResult ffmpeg =
      in_shell(dir.path(), "ffmpeg -v error -i PLANES.IMG -f rawvideo -pix_fmt rgb24 - 2>/dev/null");
  if (ffmpeg.status == 0) { EXPECT_TRUE(Bytes(ffmpeg.out.begin(), ffmpeg.out.end()) == png->rgb); }
}

TEST_F(OwnPixelsTools, StandardInputAndOutputAsTheFileMinus) {
  put_pcx("A.PCX", 0, 320, 200);
  const auto identify = in_shell(dir.path(), "cat A.PCX | \"$M\" --identify -");
  EXPECT_EQ(identify.status, 0);
  EXPECT_EQ(identify.out.substr(0, 16), "-\t3\t19\tsvga\tPCX ") << identify.out;

  ASSERT_EQ(mavrok({"--thumbnail=128", "A.PCX", "file.png"}).exit_code, 0);
  const auto to_stdout = in_shell(dir.path(), "\"$M\" --thumbnail=128 A.PCX - > piped.png");
  EXPECT_EQ(to_stdout.status, 0);
  EXPECT_EQ(test_support::read_file(file("piped.png")), test_support::read_file(file("file.png")));
  const auto from_stdin = in_shell(dir.path(), "\"$M\" --thumbnail=128 - in.png < A.PCX");
  EXPECT_EQ(from_stdin.status, 0);
  EXPECT_EQ(test_support::read_file(file("in.png")), test_support::read_file(file("file.png")));

  ASSERT_EQ(mavrok({"--to-png=out", "A.PCX"}).exit_code, 0);
  const auto both = in_shell(dir.path(), "\"$M\" --to-png=- - < A.PCX > both.png");
  EXPECT_EQ(both.status, 0);
  EXPECT_EQ(test_support::read_file(file("both.png")), test_support::read_file(file("out/A.png")));
  EXPECT_EQ(mavrok({"--to-png=-", "A.PCX", "A.PCX"}).exit_code, 2);
  EXPECT_FALSE(std::filesystem::exists(file("-")));
}

}  // namespace
}  // namespace e2e
