// mavrok --make from the command line: exit status, messages and files, and the made PCX files
// as another PCX reader sees them.
#include <cstdio>
#include <cstdlib>

#include <zlib.h>

#include "e2e/e2e_support.h"
#include "support/command.h"

namespace e2e {
namespace {

struct Make : Run {
  // Red rises with x, green with y, and blue follows their difference. At 96 x 72 all 6912 pixels
  // differ in colour, far more than 256, so making a picture has to reduce them. At larger sizes
  // blue wraps round modulo 256: x = 199, y = 0 gives 327, stored as 71.
  void put_photo(const std::string& name, int w = 96, int h = 72) const {
    platform::Frame f = platform::Frame::blank(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) f.set(x, y, {uint8_t(x * 255 / w), uint8_t(y * 255 / h), uint8_t(128 + x - y)});
    test_support::write_file(file(name), host::encode_png(f));
  }
};

// Three kinds of bad input stand beside one good picture: a file that is no PNG, a PNG cut short,
// and a name without a file. Each gets its own message, and together they make the status 1.
TEST_F(Make, BadPicturesFailAloneAndTheOthersAreMade) {
  put_photo("good.png");
  test_support::write_file(file("notes.png"), {'n', 'o', 't', 'e', 's'});
  const std::vector<uint8_t> png = host::encode_png(platform::Frame::blank(64, 64));
  // 40 bytes hold the 8-byte signature and the 25-byte header chunk and end 7 bytes into the next
  // chunk. The file thus starts as a valid PNG with a size but has no complete pixel data.
  test_support::write_file(file("cut.png"), std::vector<uint8_t>(png.begin(), png.begin() + 40));
  const auto r = mavrok({"--make=3", "--mode=19", "--batch", "good.png", "notes.png", "cut.png", "gone.png"});
  EXPECT_EQ(r.exit_code, 1) << r.err;
  // GOOD.PCX is the only new file, so the failed pictures leave nothing behind, not even an empty
  // target.
  EXPECT_EQ(files(), (Names{"GOOD.PCX", "cut.png", "good.png", "notes.png"}));
  EXPECT_NE(r.err.find("mavrok: good.png: made GOOD.PCX in mode 19 (320 x 200, 256 colours)"), std::string::npos);
  for (const char* name : {"notes.png: not made", "cut.png: not made", "gone.png: not made"})
    EXPECT_NE(r.err.find(name), std::string::npos) << name << "\n" << r.err;
}

TEST_F(Make, ARefusedWriterOrModeEndsBeforeAnyFile) {
  put_photo("good.png");
  const auto refused = mavrok({"--make=7", "--mode=19", "--out=made", "--quiet", "good.png"});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_EQ(refused.err,
            "mavrok: --make=7: conversion refused: GX files cannot hold mode 19 (320 x 200, 256 colours); on the "
            "svga adapter they hold modes 4-6 and 13-18; nothing made\n");
  const auto no_such_mode = mavrok({"--make=3", "--adapter=hercules", "--mode=19", "good.png"});
  EXPECT_EQ(no_such_mode.exit_code, 2) << no_such_mode.err;
  EXPECT_EQ(files(), (Names{"good.png"}));
}

TEST_F(Make, ADirectoryThatCannotBeWrittenIsSaidOnceBeforeAnything) {
  put_photo("shot.png");
  std::filesystem::create_directory(file("locked"));
  // These permissions replace the old ones: owner and others may list and enter the directory, but
  // nobody has the write bit.
  std::filesystem::permissions(file("locked"), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                                                   std::filesystem::perms::others_read |
                                                   std::filesystem::perms::others_exec);
  // Root may write in spite of missing write bits, so the run needs an ordinary user for the
  // directory to refuse it; where that is impossible the test is skipped.
  const auto r = mavrok_unprivileged({"--make=3", "--mode=19", "--batch", "--out=locked", "shot.png"});
  if (!ran_unprivileged(r)) GTEST_SKIP() << "cannot run as another user";
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_EQ(r.err, "mavrok: locked: no file can be written in this directory; nothing made\n");
  EXPECT_TRUE(test_support::list_dir(file("locked")).empty());
}

// A PNG of 8192 x 8192 pixels of one colour, of 16-bit RGBA samples: half a gigabyte of pixels
// in a file of a few megabytes, interlaced (Adam7) when asked.
std::vector<uint8_t> deep_png(bool interlaced) {
  constexpr uint32_t kSide = 8192;
  const auto be32 = [](std::vector<uint8_t>& to, uint32_t v) {
    for (int shift : {24, 16, 8, 0}) to.push_back(uint8_t(v >> shift));
  };
  const auto chunk = [&](std::vector<uint8_t>& to, const char* kind, const std::vector<uint8_t>& data) {
    be32(to, uint32_t(data.size()));
    const size_t from = to.size();
    to.insert(to.end(), kind, kind + 4);
    to.insert(to.end(), data.begin(), data.end());
    be32(to, uint32_t(crc32(0, to.data() + from, unsigned(to.size() - from))));
  };
  z_stream z{};
  deflateInit(&z, 1);
  std::vector<uint8_t> pixels(1 << 20), line;
  size_t packed = 0;
  const auto pack = [&](int flush) {
    z.next_in = line.data();
    z.avail_in = unsigned(line.size());
    do {
      if (packed == pixels.size()) pixels.resize(pixels.size() * 2);
      z.next_out = pixels.data() + packed;
      z.avail_out = unsigned(pixels.size() - packed);
      deflate(&z, flush);
      packed = pixels.size() - z.avail_out;
    } while (z.avail_in > 0 || (flush == Z_FINISH && z.avail_out == 0));
  };
  struct Pass {
    uint32_t x, y, dx, dy;
  };
  const std::vector<Pass> passes = interlaced
                                       ? std::vector<Pass>{{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                                           {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}
                                       : std::vector<Pass>{{0, 0, 1, 1}};
  for (const Pass& p : passes) {
    line.assign(1 + size_t((kSide - p.x + p.dx - 1) / p.dx) * 8, 0x5A);
    line[0] = 0;  // no filter
    for (uint32_t y = p.y; y < kSide; y += p.dy) pack(Z_NO_FLUSH);
  }
  line.clear();
  pack(Z_FINISH);
  deflateEnd(&z);
  pixels.resize(packed);
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}, header;
  be32(header, kSide);
  be32(header, kSide);
  header.insert(header.end(), {16, 6, 0, 0, uint8_t(interlaced ? 1 : 0)});
  chunk(png, "IHDR", header);
  chunk(png, "IDAT", pixels);
  chunk(png, "IEND", {});
  return png;
}

// The picture is fitted to the screen as its lines are decoded, never held whole: a picture of
// 8192 x 8192 takes a few megabytes (bench/make_memory.py prints the figures), far below the
// 300 MB that bound every --make.
TEST_F(Make, APictureOfHalfAGigabyteInASmallFileTakesLittleMemory) {
  test_support::write_file(file("deep.png"), deep_png(false));
  test_support::write_file(file("laced.png"), deep_png(true));
  const auto r = mavrok({"--make=3", "--mode=19", "--batch", "deep.png", "laced.png"}, 120);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(files(), (Names{"DEEP.PCX", "LACED.PCX", "deep.png", "laced.png"}));
  EXPECT_LT(r.peak_memory_kb, 300 * 1024) << "KB at the peak";
}

// An empty TMPDIR is no setting: the scratch directory goes to /tmp.
TEST_F(Make, AnEmptyTmpdirMeansTheSystemsTemporaryDirectory) {
  put_photo("shot.png");
  const auto r = mavrok({"--make=3", "--mode=19", "--batch", "shot.png"}, {.environment = {"TMPDIR="}});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(files(), (Names{"SHOT.PCX", "shot.png"}));
  const auto missing = mavrok({"--make=3", "--mode=19", "--batch", "shot.png"}, {.environment = {"TMPDIR=/nowhere"}});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_NE(missing.err.find("mavrok: /nowhere: no scratch directory can be made here"), std::string::npos)
      << missing.err;
}

// The copy saved while making is compared with one saved by a second run that reads SHOT.OGF back
// from the disk. The copies go to different directories because both are called SHOT.png.
TEST_F(Make, PngCopiesShowTheMadeScreens) {
  put_photo("shot.png");
  const auto r = mavrok({"--make=6", "--mode=4", "--adapter=cga", "--batch", "--png=copies", "shot.png"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::optional<platform::Frame> copy = host::read_png(file("copies/SHOT.png"));
  ASSERT_TRUE(copy);
  const auto shown = mavrok({"--adapter=cga", "--batch", "--display=none", "--png=back", "SHOT.OGF", "6", "4"});
  ASSERT_EQ(shown.exit_code, 0) << shown.err;
  const std::optional<platform::Frame> back = host::read_png(file("back/SHOT.png"));
  ASSERT_TRUE(back);
  EXPECT_TRUE(*copy == *back);
}

// Other PCX readers (netpbm's, ImageMagick's, Pillow's, FFmpeg's) and this program's own show the
// same pixels: within the DAC's two low bits for the DOS program's writer, exactly for the VESA
// modes' files, which the maker writes with the colours as the monitor shows them.
TEST_F(Make, MadePcxFilesOpenInOtherReadersToTheSamePixels) {
  struct Peer {
    const char* probe;
    const char* to_png;  // %s: the PCX file, then the PNG file
  };
  const Peer peers[] = {{"pcxtoppm", "pcxtoppm '%s' 2>/dev/null | pnmtopng > '%s' 2>/dev/null"},
                        {"convert", "convert 'PCX:%s' 'PNG24:%s' 2>/dev/null"},
                        {"/usr/bin/python3 -c 'import PIL'",
                         "/usr/bin/python3 -c \"import sys; from PIL import Image; "
                         "Image.open(sys.argv[1]).convert('RGB').save(sys.argv[2])\" '%s' '%s'"},
                        {"ffmpeg", "ffmpeg -v error -y -i '%s' -pix_fmt rgb24 '%s' </dev/null"}};
  std::vector<Peer> present;
  for (const Peer& peer : peers)
    if (test_support::run_command(std::string(peer.probe[0] == '/' ? "" : "command -v ") + peer.probe +
                                  " >/dev/null 2>&1")
            .status == 0)
      present.push_back(peer);
  if (present.empty()) GTEST_SKIP() << "no other PCX reader is installed";
  put_photo("shot.png", 200, 150);
  for (const std::string mode : {"19", "18", "257", "258", "262"}) {
    SCOPED_TRACE(mode);
    const int tolerance = std::stoi(mode) >= 256 ? 0 : 3;
    const auto made = mavrok({"--make=3", "--mode=" + mode, "--batch", "--out=out", "shot.png"});
    ASSERT_EQ(made.exit_code, 0) << made.err;
    const auto shown =
        test_support::run_mavrok({"--batch", "--display=none", "--png=png", "SHOT.PCX", "3", mode}, dir.path() / "out");
    ASSERT_EQ(shown.exit_code, 0) << shown.err;
    const std::optional<platform::Frame> ours = host::read_png(dir.path() / "out" / "png" / "SHOT.png");
    ASSERT_TRUE(ours);
    for (const Peer& peer : present) {
      const std::string pcx = (dir.path() / "out" / "SHOT.PCX").string(), png = (dir.path() / "peer.png").string();
      char command[4096];
      std::snprintf(command, sizeof command, peer.to_png, pcx.c_str(), png.c_str());
      ASSERT_EQ(test_support::run_command(command, 60000).status, 0) << command;
      const std::optional<platform::Frame> theirs = host::read_png(png);
      ASSERT_TRUE(theirs) << peer.probe;
      ASSERT_EQ(theirs->width, ours->width) << peer.probe;
      ASSERT_EQ(theirs->height, ours->height) << peer.probe;
      int differing = 0;
      for (size_t i = 0; i < ours->rgb.size(); ++i)
        differing += std::abs(int(ours->rgb[i]) - int(theirs->rgb[i])) > tolerance;
      EXPECT_EQ(differing, 0) << peer.probe << ": components beyond " << tolerance;
    }
  }
}

// The maker writes the VESA modes' PCX files; the DOS program's conversion (the C key, --batch)
// keeps its own writer, which saves no VESA mode.
TEST_F(Make, AVesaPcxIsMadeWhileTheProgramsConversionKeepsItsWriter) {
  put_photo("shot.png");
  const auto made = mavrok({"--make=3", "--mode=257", "--batch", "shot.png"});
  ASSERT_EQ(made.exit_code, 0) << made.err;
  const std::vector<uint8_t> pcx = test_support::read_file(file("SHOT.PCX"));
  ASSERT_GT(pcx.size(), 128u + 769u);
  EXPECT_EQ(pcx[1], 5);                  // version 5
  EXPECT_EQ(pcx[3], 8);                  // 8 bits
  EXPECT_EQ(pcx[65], 1);                 // in one plane
  EXPECT_EQ(pcx[8] | pcx[9] << 8, 639);  // the screen's size
  EXPECT_EQ(pcx[10] | pcx[11] << 8, 479);
  EXPECT_EQ(pcx[pcx.size() - 769], 0x0C);  // the 256-colour block
  const auto converted = mavrok({"--display=none", "--batch", "SHOT.PCX", "3", "257", "0", "3"});
  EXPECT_EQ(converted.exit_code, 1);
  EXPECT_NE(converted.err.find("PCX cannot save mode 257"), std::string::npos) << converted.err;
  EXPECT_EQ(test_support::read_file(file("SHOT.PCX")), pcx);
}

// A CMYK JPEG as Adobe's programs and Pillow write it (inks inverted, Adobe's marker) is made
// into the picture of the colours Pillow decodes from it.
TEST_F(Make, ACmykJpegIsMadeInTheColoursPillowDecodes) {
  if (test_support::run_command("/usr/bin/python3 -c 'import PIL' >/dev/null 2>&1").status != 0)
    GTEST_SKIP() << "Pillow (python3-pil) is not installed";
  put_photo("shot.png", 160, 120);
  ASSERT_EQ(
      test_support::run_command("cd '" + dir.path().string() +
                                    "' && /usr/bin/python3 -c \"from PIL import Image; "
                                    "im = Image.open('shot.png').convert('CMYK'); im.save('inks.jpg', quality=95); "
                                    "Image.open('inks.jpg').convert('RGB').save('decoded.png')\"",
                                60000)
          .status,
      0);
  const auto r = mavrok({"--make=3", "--mode=19", "--batch", "inks.jpg", "decoded.png"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(test_support::read_file(file("INKS.PCX")), test_support::read_file(file("DECODED.PCX")));
}

}  // namespace
}  // namespace e2e
