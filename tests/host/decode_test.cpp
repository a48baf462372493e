// The host's own decoding of PCX, OGF and GEM IMG files: every PCX form Pillow reads gives
// Pillow's pixels, the forms it does not read their header colours; GEM IMG files of several
// planes give ffmpeg's and gemtopnm's colours; OGF files the colours the OGF reader shows; headers
// that claim too much are refused before anything is taken for them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "formats/ogf.h"
#include "host/decode/own_pixels.h"
#include "host/picture/picture_export.h"
#include "mavrok/mavrok.hpp"
#include "support/pillow.h"
#include "support/command.h"
#include "support/pcx_fixture.h"
#include "support/temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;


using test_support::pillow_rgb;

platform::Frame decoded_rgb(const Bytes& file) {
  std::string why;
  std::optional<host::OwnPixels> own = host::decode_own_pixels(formats::FormatId::Pcx, file, &why);
  EXPECT_TRUE(own) << why;
  if (!own) return {};
  EXPECT_EQ(own->incomplete, "");
  return host::rgb_of(std::move(own->screen));
}

test_support::PcxPicture sized(int width, int height) {
  test_support::PcxPicture p = test_support::test_picture_8bit(width, height, 5);
  for (size_t i = 0; i < 48; ++i) p.palette16[i] = uint8_t(i * 5 + 7);
  return p;
}

// A line of B bytes a plane whose bytes tell line, plane and column apart.
Bytes pattern_line(int y, int planes, int plane_bytes) {
  Bytes line(size_t(planes) * size_t(plane_bytes));
  for (size_t i = 0; i < line.size(); ++i) line[i] = uint8_t(i * 37 + size_t(y) * 11);
  return line;
}

TEST(HostDecoding, PcxFormsAsPillowDecodesThem) {
  test_support::TempDir dir;
  struct Form {
    const char* name;
    Bytes file;
  };
  const test_support::PcxPicture p = sized(37, 40);  // Pillow seeks 769 bytes back from the end
  Bytes without_block = test_support::pcx_8bit(p);
  without_block.resize(without_block.size() - 769);  // Pillow shows grey levels then
  const Form forms[] = {
      {"256 colours", test_support::pcx_8bit(p)},
      {"256 grey levels", without_block},
      // Pillow finds the planes of a line at width / 8 bytes apart: a width of whole bytes.
      {"16 colours in planes", test_support::pcx_planar16(sized(48, 40))},
      {"24-bit colour", test_support::pcx_of_lines(p, 8, 3, 38, [](int y) { return pattern_line(y, 3, 38); })},
      {"black and white", test_support::pcx_of_lines(p, 1, 1, 6, [](int y) { return pattern_line(y, 1, 6); })},
  };
  bool compared = false;
  for (const Form& form : forms) {
    test_support::write_file(dir.path() / "X.PCX", form.file);
    const platform::Frame own = decoded_rgb(form.file);
    EXPECT_EQ(own.height, 40) << form.name;
    if (const std::optional<Bytes> pillow = pillow_rgb(dir.path() / "X.PCX")) {
      EXPECT_TRUE(*pillow == own.rgb) << form.name;
      compared = true;
    }
  }
  if (!compared) GTEST_SKIP() << "Pillow (python3-pil) is not installed";
}

TEST(HostDecoding, PackedPixelsTakeTheHeaderColours) {
  const test_support::PcxPicture p = sized(5, 2);
  for (const int bits : {2, 4}) {
    // Each pixel's number is its column: 0 1 2 3 (0) in 2 bits, 0 1 2 3 4 in 4 bits.
    const Bytes line = bits == 2 ? Bytes{0x1B, 0x00} : Bytes{0x01, 0x23, 0x40};
    const Bytes file = test_support::pcx_of_lines(p, bits, 1, int(line.size()), [&](int) { return line; });
    const platform::Frame own = decoded_rgb(file);
    ASSERT_EQ(own.width, 5);
    for (int x = 0; x < 4; ++x) {
      const size_t c = size_t(x) * 3;
      EXPECT_EQ(own.at(x, 1), (platform::Rgb{p.palette16[c], p.palette16[c + 1], p.palette16[c + 2]}))
          << bits << " " << x;
    }
  }
}

TEST(HostDecoding, RefusedBeforeAnythingIsTaken) {
  test_support::PcxPicture huge;
  huge.width = 20000, huge.height = 20000;
  const Bytes pcx = test_support::pcx_of_lines(huge, 8, 3, 20000, [](int) { return Bytes{}; });
  Bytes header(pcx.begin(), pcx.begin() + 128);
  std::string why;
  EXPECT_FALSE(host::decode_own_pixels(formats::FormatId::Pcx, header, &why));
  EXPECT_EQ(why, "the header claims 20000 x 20000 pixels, more than the host decodes");

  const Bytes big_gem = {0, 1, 0, 8, 0, 1, 0, 2, 0, 0x55, 0, 0x55, 0x40, 0x00, 0x40, 0x00};
  EXPECT_FALSE(host::decode_own_pixels(formats::FormatId::Img, big_gem, &why));
  EXPECT_EQ(why, "the header claims 16384 x 16384 pixels, more than the host decodes");
  const Bytes six_planes = {0, 1, 0, 8, 0, 6, 0, 2, 0, 0x55, 0, 0x55, 0, 8, 0, 1};
  EXPECT_FALSE(host::decode_own_pixels(formats::FormatId::Img, six_planes, &why));
  EXPECT_EQ(why, "the host decodes GEM IMG files of 1 to 4 or 8 planes, not 6");
}

// ---- GEM IMG of several planes ----

void put_be16(Bytes& b, int v) { b.push_back(uint8_t(v >> 8)), b.push_back(uint8_t(v)); }

// A GEM IMG of `planes` planes, w x h, whose pixel x of line y has the colour number
// (x * 7 + y) % colours; an XIMG palette of levels 0-1000 when `ximg`. Line 1 is repeated on
// line 2 by the record for it, and each line's first plane starts with a solid run of 0xFF.
Bytes gem_planes(int planes, int w, int h, bool ximg) {
  const int colours = 1 << planes;
  Bytes extra;
  if (ximg) {
    extra = {'X', 'I', 'M', 'G', 0, 0};
    for (int i = 0; i < colours; ++i)
      for (int c = 0; c < 3; ++c) put_be16(extra, (i * 37 + c * 300) % 1001);
  }
  Bytes file;
  for (int v : {1, 8 + int(extra.size()) / 2, planes, 1, 85, 85, w, h}) put_be16(file, v);
  file.insert(file.end(), extra.begin(), extra.end());
  const int bytes = (w + 7) / 8;
  auto colour = [&](int x, int y) { return x < 8 ? colours - 1 : (x * 7 + y) % colours; };
  for (int y = 0; y < h; ++y) {
    if (y == 2) continue;  // repeated from line 1
    if (y == 1) file.insert(file.end(), {0x00, 0x00, 0xFF, 0x02});
    for (int p = 0; p < planes; ++p) {
      file.push_back(0x81);  // the first 8 pixels: every plane set
      file.push_back(0x80), file.push_back(uint8_t(bytes - 1));
      for (int b = 1; b < bytes; ++b) {
        uint8_t v = 0;
        for (int i = 0; i < 8; ++i) v = uint8_t(v | (((colour(8 * b + i, y == 2 ? 1 : y) >> p) & 1) << (7 - i)));
        file.push_back(v);
      }
    }
  }
  return file;
}

std::optional<Bytes> peer_rgb(const std::string& command) {
  const test_support::CommandResult r = test_support::run_command(command, 60000);
  if (r.status != 0) return std::nullopt;
  return Bytes(r.out.begin(), r.out.end());
}

platform::Frame decoded_gem(const Bytes& file) {
  std::string why;
  std::optional<host::OwnPixels> own = host::decode_own_pixels(formats::FormatId::Img, file, &why);
  EXPECT_TRUE(own) << why;
  if (!own) return {};
  EXPECT_EQ(own->incomplete, "");
  return host::rgb_of(std::move(own->screen));
}

TEST(HostDecoding, GemPlanesAsFfmpegShowsThem) {
  test_support::TempDir dir;
  const std::filesystem::path file = dir.path() / "X.IMG";
  bool compared = false;
  for (const int planes : {2, 3, 4, 8}) {
    for (const bool ximg : {false, true}) {
      const Bytes gem = gem_planes(planes, 40, 5, ximg);
      const platform::Frame own = decoded_gem(gem);
      ASSERT_EQ(own.width * own.height, 200) << planes;
      EXPECT_EQ(own.at(0, 2), own.at(0, 1));
      test_support::write_file(file, gem);
      const std::optional<Bytes> ffmpeg =
          peer_rgb("ffmpeg -v error -i '" + file.string() + "' -f rawvideo -pix_fmt rgb24 - 2>/dev/null");
      if (!ffmpeg) continue;
      EXPECT_TRUE(*ffmpeg == own.rgb) << planes << " planes" << (ximg ? " with an XIMG palette" : "");
      compared = true;
    }
  }
  if (!compared) GTEST_SKIP() << "ffmpeg is not installed";
}

// gemtopnm writes the 16 colours of 4 planes at levels 0-3 and takes no XIMG palette.
TEST(HostDecoding, FourGemPlanesAsGemtopnmShowsThem) {
  test_support::TempDir dir;
  const Bytes gem = gem_planes(4, 40, 5, false);
  test_support::write_file(dir.path() / "X.IMG", gem);
  const std::optional<Bytes> ppm = peer_rgb("gemtopnm '" + (dir.path() / "X.IMG").string() + "' 2>/dev/null");
  if (!ppm) GTEST_SKIP() << "gemtopnm (netpbm) is not installed";
  const std::string head = "P6\n40 5\n3\n";
  ASSERT_EQ(std::string(ppm->begin(), ppm->begin() + std::ptrdiff_t(head.size())), head);
  const platform::Frame own = decoded_gem(gem);
  Bytes levels;
  for (const uint8_t v : own.rgb) levels.push_back(uint8_t((v * 3 + 127) / 255));
  EXPECT_TRUE(Bytes(ppm->begin() + std::ptrdiff_t(head.size()), ppm->end()) == levels);
}

// ---- OGF ----

// An OGF of bits x planes, w x h, each line's bytes telling line, plane and column apart (0xFF
// left out: it starts a run), then a palette block of `kind`.
Bytes ogf_file(int bits, int planes, int w, int h, uint8_t kind, const Bytes& block) {
  formats::OgfHeader header;
  header.bits_per_pixel = uint8_t(bits), header.planes = uint8_t(planes);
  const int plane_bytes = (w * bits + 7) / 8;
  header.xmax.set(uint16_t(w - 1)), header.ymax.set(uint16_t(h - 1)), header.bytes_per_line.set(uint16_t(plane_bytes));
  header.palette_kind = kind, header.palette_length.set(uint16_t(block.size()));
  Bytes file(sizeof header);
  std::memcpy(file.data(), &header, sizeof header);
  for (int y = 0; y < h; ++y)
    for (int i = 0; i < plane_bytes * planes; ++i) file.push_back(uint8_t((i * 37 + y * 11) % 255));
  file.insert(file.end(), block.begin(), block.end());
  return file;
}

Bytes counted(size_t n, int step, int modulo) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = uint8_t(int(i) * step % modulo);
  return b;
}

TEST(HostDecoding, OgfColoursAsTheReaderShowsThem) {
  struct Form {
    const char* name;
    Bytes file;
    const char* mode;
    int lines_compared = 6;
  };
  const Form forms[] = {
      {"256 colours of a block", ogf_file(8, 1, 40, 6, 1, counted(768, 7, 64)), "19"},
      {"256 greys", ogf_file(8, 1, 40, 6, 0, {}), "19"},
      {"a block of 20 colours", ogf_file(8, 1, 40, 6, 1, counted(60, 5, 64)), "19"},
      {"16 colours of a block", ogf_file(1, 4, 40, 6, 1, counted(48, 29, 256)), "18"},
      {"16 colours at register levels", ogf_file(1, 4, 40, 6, 1, counted(48, 4, 16)), "18"},
      {"16 greys", ogf_file(1, 4, 40, 6, 0, {}), "18"},
      {"a block of 5 colours", ogf_file(1, 4, 40, 6, 1, counted(15, 23, 256)), "18"},
      {"4 colours of 2 planes", ogf_file(1, 2, 40, 6, 1, counted(48, 29, 256)), "18"},
      // The CGA's screen takes the file's lines in the order of its memory: the first is the first.
      {"4 colours of the CGA", ogf_file(2, 1, 40, 6, 1, {0x21}), "4", 1},
      {"black and white", ogf_file(1, 1, 40, 6, 0, {}), "17"},
  };
  for (const Form& form : forms) {
    std::string why;
    std::optional<host::OwnPixels> own = host::decode_own_pixels(formats::FormatId::Ogf, form.file, &why);
    ASSERT_TRUE(own) << form.name << ": " << why;
    EXPECT_EQ(own->incomplete, "") << form.name;
    const platform::Frame decoded = host::rgb_of(std::move(own->screen));
    mavrok::RenderOptions in_mode;
    in_mode.type = 6, in_mode.mode = form.mode;  // the picture at the screen's top left
    const mavrok::Result<mavrok::Picture> shown = mavrok::render(form.file, in_mode);
    ASSERT_TRUE(shown) << form.name << ": " << shown.error().message;
    ASSERT_GE(shown->width, decoded.width) << form.name;
    ASSERT_GE(shown->height, decoded.height) << form.name;
    int differing = 0;
    for (int y = 0; y < form.lines_compared; ++y)
      for (int x = 0; x < decoded.width; ++x) {
        const mavrok::Rgb c = shown->at(x, y);
        differing += decoded.at(x, y) != platform::Rgb{c.r, c.g, c.b};
      }
    EXPECT_EQ(differing, 0) << form.name;
  }
}

TEST(HostDecoding, OgfFormsTheReaderDoesNotShowAreRefused) {
  std::string why;
  EXPECT_FALSE(host::decode_own_pixels(formats::FormatId::Ogf, ogf_file(8, 3, 4, 2, 0, {}), &why));
  EXPECT_EQ(why, "the host decodes no OGF of 8 bits x 3 planes");
  Bytes cut = ogf_file(8, 1, 40, 6, 0, {});
  cut.resize(32 + 40 * 4 + 10);
  std::optional<host::OwnPixels> own = host::decode_own_pixels(formats::FormatId::Ogf, cut, &why);
  ASSERT_TRUE(own);
  EXPECT_EQ(own->incomplete, "the file ends early, in picture line 5 of 6");
}

}  // namespace
