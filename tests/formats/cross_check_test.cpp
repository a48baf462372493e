// PCX files written here, read by other PCX readers (Pillow, netpbm's pcxtoppm), show the pixels
// this system's monitor shows. A 6-bit DAC level is stored times 4, so components may differ by
// the two low bits that the monitor fills in. The other way round, PCX and GEM IMG files from
// netpbm and Pillow show here the pixels those tools decode.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <random>
#include <string>
#include <tuple>

#include "formats/img.h"
#include "formats/pcx.h"
#include "formats/picture_fixture.h"
#include "support/command.h"

namespace formats {
namespace {

using testing::Bytes;

// Runs a shell command (with a time limit) and answers its standard output, nullopt when it fails.
std::optional<Bytes> run(const std::string& command) {
  const test_support::CommandResult r = test_support::run_command(command, 60000);
  if (r.status != 0) return std::nullopt;
  return Bytes(r.out.begin(), r.out.end());
}

bool have(const std::string& probe) { return test_support::run_command(probe + " >/dev/null 2>&1").status == 0; }

// The Debian interpreter, which finds the Debian Pillow (python3-pil).
constexpr const char* kPython = "/usr/bin/python3";

std::optional<Bytes> pillow_rgb(const std::filesystem::path& file) {
  return run(std::string(kPython) +
             " -c \"import sys; from PIL import Image; "
             "sys.stdout.buffer.write(Image.open(sys.argv[1]).convert('RGB').tobytes())\" '" +
             file.string() + "'");
}

// The pixels of a binary PPM (P6, maxval 255).
std::optional<Bytes> ppm_rgb(const Bytes& ppm, int width, int height) {
  size_t at = 0;
  int fields = 0;
  while (at < ppm.size() && fields < 4) {
    if (ppm[at] == '#') {
      while (at < ppm.size() && ppm[at] != '\n') ++at;
    } else if (std::isspace(ppm[at])) {
      ++at;
    } else {
      while (at < ppm.size() && !std::isspace(ppm[at])) ++at;
      ++fields;
    }
  }
  ++at;  // the one whitespace byte before the pixels
  const size_t size = size_t(width) * size_t(height) * 3;
  if (fields < 4 || ppm.size() < at + size) return std::nullopt;
  return Bytes(ppm.begin() + std::ptrdiff_t(at), ppm.begin() + std::ptrdiff_t(at + size));
}

void expect_same_picture(const Bytes& rgb, const platform::Frame& frame, const char* reader) {
  ASSERT_EQ(rgb.size(), frame.rgb.size()) << reader;
  size_t differing = 0;
  for (size_t i = 0; i < rgb.size(); ++i)
    if (std::abs(int(rgb[i]) - int(frame.rgb[i])) > 3) ++differing;
  EXPECT_EQ(differing, 0u) << reader << ": components beyond the DAC's two low bits";
}

class CrossCheck : public testing::PictureTest {
 protected:
  void check(uint16_t mode) {
    set_mode(mode);
    fill_screen(mode);
    if (mode == 0x13) {
      Bytes levels(768);
      for (size_t i = 0; i < 768; ++i) levels[i] = uint8_t((i * 29 + 3) % 64);
      set_dac(levels);
    } else {
      for (uint8_t i = 0; i < 16; ++i) set_palette_register(i, uint8_t((i * 13 + 1) % 64));
    }
    ASSERT_TRUE(call(SAVEPCX, "X.PCX"));
    const platform::Frame frame = pc().scanout();
    const std::filesystem::path file = dir() / "X.PCX";
    bool checked = false;
    if (have(std::string(kPython) + " -c 'import PIL'")) {
      const std::optional<Bytes> rgb = pillow_rgb(file);
      ASSERT_TRUE(rgb.has_value()) << "Pillow could not read the file";
      expect_same_picture(*rgb, frame, "Pillow");
      checked = true;
    }
    if (have("command -v pcxtoppm")) {
      const std::optional<Bytes> ppm = run("pcxtoppm '" + file.string() + "' 2>/dev/null");
      ASSERT_TRUE(ppm.has_value()) << "pcxtoppm could not read the file";
      const std::optional<Bytes> rgb = ppm_rgb(*ppm, frame.width, frame.height);
      ASSERT_TRUE(rgb.has_value()) << "pcxtoppm gave no picture of the screen's size";
      expect_same_picture(*rgb, frame, "pcxtoppm");
      checked = true;
    }
    if (!checked) GTEST_SKIP() << "neither Pillow (python3-pil) nor netpbm is installed";
  }
};

TEST_F(CrossCheck, A256ColourScreen) { check(0x13); }
TEST_F(CrossCheck, A16ColourScreen) { check(0x12); }

// The other way round: PCX files that netpbm and Pillow write, shown here, give their pixels.
class ForeignPcx : public testing::PictureTest {
 protected:
  // A picture whose 16 or 256 colours are easy to tell apart, as a binary PPM.
  static Bytes ppm(int width, int height, bool sixteen) {
    const std::string head = "P6 " + std::to_string(width) + " " + std::to_string(height) + " 255\n";
    Bytes out(head.begin(), head.end());
    const uint8_t levels[] = {0x00, 0x55, 0xAA, 0xFF};
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const unsigned i = unsigned(x / 3 + y) % (sixteen ? 16 : 256);
        if (sixteen) {
          out.insert(out.end(), {levels[i % 4], levels[i / 4], levels[(i * 3 + 1) % 4]});
        } else {
          out.insert(out.end(), {uint8_t(i), uint8_t(i * 3), uint8_t(255 - i)});
        }
      }
    }
    return out;
  }
  void expect_shows(const std::string& name, const Bytes& source_ppm, int width, int height, int tolerance) {
    ASSERT_TRUE(call(RESTPCX, name));
    const platform::Frame frame = pc().scanout();
    ASSERT_EQ(frame.width, width);
    ASSERT_EQ(frame.height, height);
    const Bytes pixels(source_ppm.end() - std::ptrdiff_t(size_t(width) * size_t(height) * 3), source_ppm.end());
    size_t differing = 0;
    for (size_t i = 0; i < pixels.size(); ++i)
      if (std::abs(int(pixels[i]) - int(frame.rgb[i])) > tolerance) ++differing;
    EXPECT_EQ(differing, 0u) << name;
  }
};

TEST_F(ForeignPcx, FromNetpbm) {
  if (!have("command -v ppmtopcx")) GTEST_SKIP() << "netpbm is not installed";
  const Bytes sixteen = ppm(640, 480, true);
  write_file("S16.PPM", sixteen);
  ASSERT_TRUE(
      run("ppmtopcx '" + (dir() / "S16.PPM").string() + "' > '" + (dir() / "S16.PCX").string() + "' 2>/dev/null"));
  set_mode(0x12);
  expect_shows("S16.PCX", sixteen, 640, 480, 0);

  const Bytes many = ppm(320, 200, false);
  write_file("S256.PPM", many);
  ASSERT_TRUE(run("ppmtopcx -8bit '" + (dir() / "S256.PPM").string() + "' > '" + (dir() / "S256.PCX").string() +
                  "' 2>/dev/null"));
  set_mode(0x13);
  expect_shows("S256.PCX", many, 320, 200, 3);
}

// Pictures whose width ends inside a byte, as ppmtopcx writes them at 1 and 2 bits per pixel,
// packed and in planes: every pixel netpbm decodes is on the screen. Where the mode loads the
// header palette the colours are netpbm's own; elsewhere each colour of netpbm's picture is one
// colour on the screen and no two share one.
TEST_F(ForeignPcx, OddWidthsFromNetpbmShowEveryPixel) {
  if (!have("command -v ppmtopcx")) GTEST_SKIP() << "netpbm is not installed";
  const uint8_t levels[] = {0x00, 0x55, 0xAA, 0xFF};
  std::vector<platform::Rgb> sixteen;
  for (unsigned i = 0; i < 16; ++i) sixteen.push_back({levels[i % 4], levels[i / 4], levels[(i * 3 + 1) % 4]});
  const std::vector<platform::Rgb> two = {{0, 0, 0}, {0xFF, 0xFF, 0xFF}};
  const std::vector<platform::Rgb> four(sixteen.begin(), sixteen.begin() + 4);
  struct Case {
    const char* what;
    platform::Profile profile;
    uint16_t mode;
    int width, height;
    const std::vector<platform::Rgb>& colours;
    const char* options;
    bool same_colours;
  } cases[] = {
      {"16 colours, 4 planes, 637 wide, mode 0x12", platform::Profile::Vga, 0x12, 637, 480, sixteen, "", true},
      {"16 colours, 4 planes, 797 wide, VESA 0x102", platform::Profile::Svga, 0x102, 797, 600, sixteen, "", true},
      {"4 colours, 2 planes, 317 wide, mode 0x0D", platform::Profile::Vga, 0x0D, 317, 200, four, "", true},
      {"2 colours, 1 bit, 637 wide, mode 0x11", platform::Profile::Vga, 0x11, 637, 480, two, "", true},
      {"2 colours, 1 bit, 635 wide, CGA mode 6", platform::Profile::Cga, 0x06, 635, 200, two, "", true},
      {"2 colours, 1 bit, 717 wide, Hercules", platform::Profile::Hercules, 0x07, 717, 348, two, "", false},
      {"4 colours, 2 bits packed, 317 wide, CGA mode 4", platform::Profile::Cga, 0x04, 317, 200, four, "-packed",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string head = "P6 " + std::to_string(c.width) + " " + std::to_string(c.height) + " 255\n";
    Bytes source(head.begin(), head.end());
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        const platform::Rgb colour = c.colours[size_t(x * 7 + y * 3 + x * y / 5) % c.colours.size()];
        source.insert(source.end(), {colour.r, colour.g, colour.b});
      }
    }
    write_file("ODD.PPM", source);
    const std::string pcx = (dir() / "ODD.PCX").string();
    ASSERT_TRUE(run(std::string("ppmtopcx ") + c.options + " '" + (dir() / "ODD.PPM").string() + "' > '" + pcx +
                    "' 2>/dev/null"));
    const std::optional<Bytes> ppm = run("pcxtoppm '" + pcx + "' 2>/dev/null");
    ASSERT_TRUE(ppm.has_value());
    const std::optional<Bytes> decoded = ppm_rgb(*ppm, c.width, c.height);
    ASSERT_TRUE(decoded.has_value());

    boot(c.profile);
    set_mode(c.mode);
    ASSERT_TRUE(call(RESTPCX, "ODD.PCX"));
    const platform::Frame frame = pc().scanout();
    std::map<uint32_t, uint32_t> shown_as, source_of;
    size_t differing = 0;
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        const uint8_t* p = &(*decoded)[(size_t(y) * size_t(c.width) + size_t(x)) * 3];
        const uint32_t want = uint32_t(p[0] << 16 | p[1] << 8 | p[2]);
        const platform::Rgb s = frame.at(x, y);
        const uint32_t got = uint32_t(s.r << 16 | s.g << 8 | s.b);
        const bool consistent =
            shown_as.emplace(want, got).first->second == got && source_of.emplace(got, want).first->second == want;
        if (!consistent || (c.same_colours && got != want)) ++differing;
      }
    }
    EXPECT_EQ(differing, 0u);
    EXPECT_EQ(shown_as.size(), c.colours.size());
  }
}

TEST_F(ForeignPcx, FromPillow) {
  if (!have(std::string(kPython) + " -c 'import PIL'")) GTEST_SKIP() << "Pillow (python3-pil) is not installed";
  const Bytes many = ppm(320, 200, false);
  write_file("P256.PPM", many);
  ASSERT_TRUE(run(std::string(kPython) +
                  " -c \"import sys; from PIL import Image; "
                  "Image.open(sys.argv[1]).quantize(256, method=Image.Quantize.MAXCOVERAGE).save(sys.argv[2])\" '" +
                  (dir() / "P256.PPM").string() + "' '" + (dir() / "P256.PCX").string() + "'"));
  set_mode(0x13);
  expect_shows("P256.PCX", many, 320, 200, 3);
}

// Pillow's 1-bit PCX files carry a palette that records no colours (eight black entries, eight
// white): they show black and white, Pillow's own pixels, in every mode that shows one bit a pixel
// (the 16-colour modes of the VGA, its VESA BIOS and the EGA, mode 0x11, CGA mode 6).
TEST_F(ForeignPcx, OneBitFromPillowShowsPillowsPixels) {
  if (!have(std::string(kPython) + " -c 'import PIL'")) GTEST_SKIP() << "Pillow (python3-pil) is not installed";
  constexpr int kWidth = 637, kHeight = 200;
  const std::string pcx = (dir() / "MONO.PCX").string();
  ASSERT_TRUE(run(std::string(kPython) +
                  " -c \"import sys; from PIL import Image; im = Image.new('1', (637, 200)); "
                  "im.putdata([(x * 7 + y * 3 + x * y // 5) % 2 for y in range(200) for x in range(637)]); "
                  "im.save(sys.argv[1])\" '" +
                  pcx + "'"));
  const std::optional<Bytes> decoded = pillow_rgb(dir() / "MONO.PCX");
  ASSERT_TRUE(decoded.has_value());
  using platform::Profile;
  for (const auto& [profile, mode] :
       {std::pair{Profile::Vga, uint16_t{0x12}}, std::pair{Profile::Svga, uint16_t{0x104}},
        std::pair{Profile::Svga, uint16_t{0x102}}, std::pair{Profile::Ega, uint16_t{0x0E}},
        std::pair{Profile::Ega, uint16_t{0x10}}, std::pair{Profile::Vga, uint16_t{0x11}},
        std::pair{Profile::Cga, uint16_t{0x06}}}) {
    SCOPED_TRACE(mode);
    boot(profile);
    set_mode(mode);
    ASSERT_TRUE(call(RESTPCX, "MONO.PCX"));
    const platform::Frame frame = pc().scanout();
    size_t differing = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const uint8_t* p = &(*decoded)[(size_t(y) * kWidth + size_t(x)) * 3];
        if (frame.at(x, y) != platform::Rgb{p[0], p[1], p[2]}) ++differing;
      }
    }
    EXPECT_EQ(differing, 0u);
  }
}

class ForeignImg : public testing::PictureTest {};

// The rows of a binary PBM (P4): (width + 7) / 8 bytes each, a set bit black.
std::optional<std::vector<Bytes>> pbm_rows(const Bytes& pbm, int width, int height) {
  size_t at = 0;
  int fields = 0;
  while (at < pbm.size() && fields < 3) {
    if (pbm[at] == '#') {
      while (at < pbm.size() && pbm[at] != '\n') ++at;
    } else if (std::isspace(pbm[at])) {
      ++at;
    } else {
      while (at < pbm.size() && !std::isspace(pbm[at])) ++at;
      ++fields;
    }
  }
  ++at;
  const size_t row = size_t(width + 7) / 8;
  if (fields < 3 || pbm.size() < at + row * size_t(height)) return std::nullopt;
  std::vector<Bytes> rows;
  for (int y = 0; y < height; ++y, at += row)
    rows.emplace_back(pbm.begin() + std::ptrdiff_t(at), pbm.begin() + std::ptrdiff_t(at + row));
  return rows;
}

// A picture with what GEM writers compress: bands of long solid runs, of a repeated byte
// pattern, of identical lines, and of noise.
Bytes banded_pbm(int width, int height, uint32_t seed) {
  const std::string head = "P4\n" + std::to_string(width) + " " + std::to_string(height) + "\n";
  Bytes out(head.begin(), head.end());
  std::mt19937 random(seed);
  const size_t row = size_t(width + 7) / 8;
  Bytes same_line(row);
  for (uint8_t& b : same_line) b = uint8_t(random());
  for (int y = 0; y < height; ++y) {
    Bytes line(row);
    for (size_t x = 0; x < row; ++x) {
      switch (y % 40 / 10) {
        case 0: line[x] = (x / 7 + size_t(y) / 40) % 2 ? 0xFF : 0x00; break;
        case 1: line[x] = uint8_t(0xF0 >> (y % 4)); break;
        case 2: line[x] = same_line[x]; break;
        default: line[x] = uint8_t(random()); break;
      }
    }
    if (width % 8) line.back() &= uint8_t(0xFF00u >> (width % 8));
    out.insert(out.end(), line.begin(), line.end());
  }
  return out;
}

// GEM IMG files from pbmtogem, shown on the CGA and Hercules screens: every bit gemtopnm decodes
// is on the screen from the top left, cut at the screen's edges, with gemtopnm's polarity (a set
// bit, black in PBM, is ink: a dark pixel on lit paper); the rest of the screen keeps its
// contents.
TEST_F(ForeignImg, FromNetpbmShowTheBitsGemtopnmDecodes) {
  if (!have("command -v pbmtogem") || !have("command -v gemtopnm")) GTEST_SKIP() << "netpbm is not installed";
  struct Case {
    platform::Profile profile;
    uint16_t mode;
    int width, height;
  } cases[] = {
      {platform::Profile::Cga, 0x06, 640, 200},      {platform::Profile::Hercules, 0x07, 720, 348},
      {platform::Profile::Cga, 0x06, 637, 199},      {platform::Profile::Hercules, 0x07, 333, 300},
      {platform::Profile::Cga, 0x04, 100, 50},       {platform::Profile::Hercules, 0x07, 100, 50},
      {platform::Profile::Cga, 0x06, 800, 400},      {platform::Profile::Hercules, 0x07, 800, 400},
      {platform::Profile::Hercules, 0x07, 640, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height << " in mode " << c.mode);
    write_file("GEM.PBM", banded_pbm(c.width, c.height, uint32_t(c.width + c.height)));
    const std::string img = (dir() / "GEM.IMG").string();
    ASSERT_TRUE(run("pbmtogem '" + (dir() / "GEM.PBM").string() + "' > '" + img + "' 2>/dev/null"));
    const std::optional<Bytes> pbm = run("gemtopnm '" + img + "' 2>/dev/null");
    ASSERT_TRUE(pbm.has_value());
    const std::optional<std::vector<Bytes>> rows = pbm_rows(*pbm, c.width, c.height);
    ASSERT_TRUE(rows.has_value());

    boot(c.profile);
    set_mode(c.mode);
    fill_screen(c.mode);
    std::vector<Bytes> want = screen();
    for (size_t y = 0; y < rows->size() && y < want.size(); ++y) {
      const Bytes& row = (*rows)[y];
      for (size_t x = 0; x < row.size() && x < want[y].size(); ++x) {
        const bool partial = x + 1 == row.size() && c.width % 8 != 0;
        const uint8_t mask = partial ? uint8_t(0xFF00u >> (c.width % 8)) : 0xFF;
        want[y][x] = uint8_t((~row[x] & mask) | (want[y][x] & ~mask));
      }
    }
    ASSERT_TRUE(call(RESTIMG, "GEM.IMG"));
    const std::vector<Bytes> got = screen();
    const auto differing = std::mismatch(got.begin(), got.end(), want.begin(), want.end());
    EXPECT_TRUE(differing.first == got.end()) << "first differing line " << (differing.first - got.begin());
  }
}

// The files SAVEIMG writes are GEM bit images that gemtopnm reads as the screen's bits.
TEST_F(ForeignImg, SavedFilesReadInGemtopnmAsTheScreen) {
  if (!have("command -v gemtopnm")) GTEST_SKIP() << "netpbm is not installed";
  for (const auto& [profile, mode, width, height] :
       {std::tuple{platform::Profile::Cga, uint16_t{0x06}, 640, 200},
        std::tuple{platform::Profile::Hercules, uint16_t{0x07}, 720, 348}}) {
    SCOPED_TRACE(width);
    boot(profile);
    set_mode(mode);
    fill_screen(uint32_t(width));
    ASSERT_TRUE(call(SAVEIMG, "BILD.IMG"));
    const std::optional<Bytes> pbm = run("gemtopnm '" + (dir() / "BILD.IMG").string() + "' 2>/dev/null");
    ASSERT_TRUE(pbm.has_value());
    EXPECT_EQ(pbm_rows(*pbm, width, height), screen());
  }
}

}  // namespace
}  // namespace formats
