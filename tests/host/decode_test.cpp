// The host's own decoding of PCX and GEM IMG files: every PCX form Pillow reads gives Pillow's
// pixels, the forms it does not read their header colours; headers that claim too much are
// refused before anything is taken for them.
#include <gtest/gtest.h>

#include <string>

#include "host/decode/own_pixels.h"
#include "host/picture/picture_export.h"
#include "support/command.h"
#include "support/pcx_fixture.h"
#include "support/temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr const char* kPython = "/usr/bin/python3";

std::optional<Bytes> pillow_rgb(const std::filesystem::path& file) {
  if (test_support::run_command(std::string(kPython) + " -c 'import PIL' 2>/dev/null").status != 0) return std::nullopt;
  const test_support::CommandResult r =
      test_support::run_command(std::string(kPython) +
                                    " -c \"import sys; from PIL import Image; "
                                    "sys.stdout.buffer.write(Image.open(sys.argv[1]).convert('RGB').tobytes())\" '" +
                                    file.string() + "'",
                                60000);
  if (r.status != 0) return std::nullopt;
  return Bytes(r.out.begin(), r.out.end());
}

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
  const Bytes four_planes = {0, 1, 0, 8, 0, 4, 0, 2, 0, 0x55, 0, 0x55, 0, 8, 0, 1};
  EXPECT_FALSE(host::decode_own_pixels(formats::FormatId::Img, four_planes, &why));
  EXPECT_EQ(why, "the host decodes GEM IMG files of one plane, not 4");
}

}  // namespace
