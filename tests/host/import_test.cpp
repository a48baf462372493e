// Modern pictures read for the picture maker: what the decoder is never given, and what it
// gives for the pictures it takes.
#include "host/make/import.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "host/png/png.h"

#include <zlib.h>

#include "host/modern_pictures.h"

namespace {

using Bytes = std::vector<uint8_t>;
using modern_pictures::jpeg_of;

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// PNG stores its numbers with the high byte first, BMP with the low byte first, hence the two
// helpers: 13 is 0, 0, 0, 13 here and 13, 0, 0, 0 below.
Bytes be32(uint32_t v) { return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }
Bytes le32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

// A PNG signature and an IHDR chunk that claims the size (no pixels follow).
Bytes png_header(uint32_t width, uint32_t height) {
  // The chunk holds its type and 13 bytes of data: two sizes, then 8 bits a sample, colour type 2
  // (RGB) and three zero bytes.
  const Bytes chunk = concat({{'I', 'H', 'D', 'R'}, be32(width), be32(height), {8, 2, 0, 0, 0}});
  // The length counts the data alone, while the checksum covers type and data. With a correct
  // checksum a refusal comes from the claimed size, not from a broken chunk.
  return concat({{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'},
                 be32(13),
                 chunk,
                 be32(uint32_t(crc32(0, chunk.data(), unsigned(chunk.size()))))});
}

Bytes bmp_header(int32_t width, int32_t height) {
  // The pixel offset 54 is the file header of 14 bytes plus the info header of 40. The last 24
  // zero bytes fill that info header, so the file ends where its pixels would start. A negative
  // height goes through the cast as its two's complement.
  return concat({{'B', 'M'},
                 le32(0),
                 le32(0),
                 le32(54),
                 le32(40),
                 le32(uint32_t(width)),
                 le32(uint32_t(height)),
                 {1, 0, 24, 0},
                 Bytes(24, 0)});
}

// SOI, an APP0 segment, then a start of frame with the number of components.
Bytes jpeg_header(int components) {
  // The frame's length counts itself, six fixed bytes and three for each component: 20 for four
  // components. It claims 32 x 16 pixels, and nothing follows the frame, so there is no scan to
  // decode.
  return concat({{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 'J', 'F'},
                 {0xFF, 0xC0, 0x00, uint8_t(8 + 3 * components), 8, 0x00, 0x10, 0x00, 0x20, uint8_t(components)},
                 Bytes(size_t(3 * components), 0x11)});
}

platform::Frame photo(int w, int h) {
  platform::Frame f = platform::Frame::blank(w, h);
  // At 64 x 64, the largest size used here, red and green reach 252 without wrapping, so each
  // pixel has a colour of its own.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) f.set(x, y, {uint8_t(x * 4), uint8_t(y * 4), uint8_t((x * y) % 256)});
  return f;
}

TEST(Import, WhatIsNoPictureOrClaimsTooMuchIsRefusedBeforeDecoding) {
  const Bytes png = host::encode_png(photo(64, 64));
  struct Case {
    const char* what;
    Bytes bytes;
    // A part of the expected message; where the size matters it includes the numbers as the reader
    // understood them.
    const char* says;
  };
  // The sizes in the messages show how the fields are read: a PNG width of 0xFFFFFFFF is
  // 4294967295, not -1, and a BMP height of -40000 is reported as 40000. 8193 x 8193 is refused
  // though neither side is extreme by itself. The cut files begin correctly, so a good signature
  // alone is not enough.
  const Case cases[] = {
      {"empty", {}, "the file is empty"},
      {"text", {'h', 'e', 'l', 'l', 'o', '\n'}, "not a picture this tool reads"},
      {"truncated PNG", Bytes(png.begin(), png.begin() + std::ptrdiff_t(png.size() * 2 / 3)), "damaged or ends early"},
      {"PNG signature alone", Bytes(png.begin(), png.begin() + 8), "damaged or ends early"},
      {"0 x 0 PNG", png_header(0, 0), "has no pixels (0 x 0)"},
      {"100000 x 100000 PNG", png_header(100000, 100000), "too large (100000 x 100000"},
      {"4 G x 1 PNG", png_header(0xFFFFFFFF, 1), "too large (4294967295 x 1"},
      {"8193 x 8193 PNG", png_header(8193, 8193), "too large"},
      {"BMP bottom-up, too high", bmp_header(100, -40000), "too large (100 x 40000"},
      {"BMP of no width", bmp_header(0, 10), "has no pixels"},
      {"CMYK JPEG cut after its frame header", jpeg_header(4), "damaged or ends early"},
      {"JPEG without a frame", Bytes{0xFF, 0xD8, 0xFF, 0xD9}, "damaged or ends early"},
      // A Huffman table of 16 x 255 codes, beyond the 256 symbols a table holds.
      {"JPEG with an oversized Huffman table",
       concat({{0xFF, 0xD8, 0xFF, 0xC4, 0x00, 19, 0x00},
               Bytes(16, 0xFF),
               {0xFF, 0xC0, 0x00, 11, 8, 0x00, 0x10, 0x00, 0x10, 1, 1, 0x11, 0, 0xFF, 0xD9}}),
       "damaged or ends early"},
      {"GIF header cut", Bytes{'G', 'I', 'F', '8', '9', 'a', 1}, "damaged or ends early"},
  };
  for (const Case& c : cases) {
    const host::ImportedPicture got = host::import_picture(c.bytes);
    EXPECT_FALSE(got.picture) << c.what;
    EXPECT_NE(got.error.find(c.says), std::string::npos) << c.what << ": " << got.error;
  }
}

TEST(Import, AJpegIsDecodedAndACutOneRefused) {
  platform::Frame picture = platform::Frame::blank(48, 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 48; ++x) picture.set(x, y, {uint8_t(x * 5), uint8_t(y * 7), 90});
  const Bytes jpeg = jpeg_of(picture);
  const host::ImportedPicture got = host::import_picture(jpeg);
  ASSERT_TRUE(got.picture) << got.error;
  ASSERT_EQ(got.picture->width, 48);
  ASSERT_EQ(got.picture->height, 32);
  // JPEG is lossy, so the largest error of any single channel is bounded instead of asking for
  // equal pixels.
  int worst = 0;
  for (size_t i = 0; i < picture.rgb.size(); ++i)
    worst = std::max(worst, std::abs(int(picture.rgb[i]) - int(got.picture->rgb[i])));
  EXPECT_LE(worst, 16);
  // The first half still has the start of a valid JPEG; the refusal has to come from the missing
  // end rather than from an unknown format.
  const host::ImportedPicture cut =
      host::import_picture(Bytes(jpeg.begin(), jpeg.begin() + std::ptrdiff_t(jpeg.size() / 2)));
  EXPECT_FALSE(cut.picture);
  EXPECT_NE(cut.error.find("ends early"), std::string::npos) << cut.error;
}

// JPEGs of printing inks, in each of the forms files come in, give the colours the inks print:
// each of red, green and blue as far as its ink and the black leave the paper white.
TEST(Import, ACmykOrYcckJpegGivesTheColoursOfItsInks) {
  struct Block {
    // Cyan, magenta, yellow and black, where 255 is full ink.
    std::array<uint8_t, 4> inks;
    platform::Rgb shown;
  };
  // Each channel is (255 - ink) * (255 - black) / 255. For the last block, red is 255 * 204 / 255
  // = 204 and green is 153 * 204 / 255 = 122.4, so 122.
  const Block blocks[] = {
      {{0, 0, 0, 0}, {255, 255, 255}},    {{0, 255, 255, 0}, {255, 0, 0}},    {{255, 0, 255, 0}, {0, 255, 0}},
      {{255, 255, 0, 0}, {0, 0, 255}},    {{0, 0, 0, 255}, {0, 0, 0}},        {{0, 0, 0, 128}, {127, 127, 127}},
      {{128, 0, 64, 0}, {127, 255, 191}}, {{0, 102, 0, 51}, {204, 122, 204}},
  };
  // JPEG transforms squares of 8 x 8 samples. Blocks of 16 keep each colour in whole squares, even
  // if a channel is stored at half size, so neighbours do not bleed into the pixel that is
  // checked.
  constexpr int kBlock = 16;
  const int width = kBlock * int(std::size(blocks)), height = kBlock;
  Bytes inks;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const auto& b = blocks[size_t(x / kBlock)].inks;
      inks.insert(inks.end(), b.begin(), b.end());
    }
  using modern_pictures::InkForm;
  // The same inks are written in three ways and have to come out as the same colours; a form read
  // with its inks inverted would miss by far more than the tolerance.
  for (const auto& [name, form] : {std::pair{"CMYK", InkForm::Cmyk}, std::pair{"Adobe CMYK", InkForm::AdobeCmyk},
                                   std::pair{"Adobe YCCK", InkForm::AdobeYcck}}) {
    SCOPED_TRACE(name);
    const host::ImportedPicture got = host::import_picture(modern_pictures::ink_jpeg_of(width, height, inks, form));
    ASSERT_TRUE(got.picture) << got.error;
    ASSERT_EQ(got.picture->width, width);
    for (size_t i = 0; i < std::size(blocks); ++i) {
      // The centre of the block is sampled, away from its edges: block 2 at x = 40, y = 8.
      const platform::Rgb c = got.picture->at(int(i) * kBlock + kBlock / 2, kBlock / 2), want = blocks[i].shown;
      EXPECT_LE(std::abs(c.r - want.r) + std::abs(c.g - want.g) + std::abs(c.b - want.b), 9) << i;
    }
  }
}

// A 32 x 16 picture of four colours, red green above blue white, as each orientation shows it.
TEST(Import, AJpegIsTurnedAsItsExifOrientationSays) {
  const platform::Rgb red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, white{255, 255, 255};
  platform::Frame picture = platform::Frame::blank(32, 16);
  // Each quarter is 16 x 8 pixels of one colour. Four different corners tell all eight
  // orientations apart, mirrored ones included.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 32; ++x) picture.set(x, y, y < 8 ? (x < 16 ? red : green) : (x < 16 ? blue : white));
  struct Case {
    int orientation;
    platform::Rgb top_left, top_right, bottom_left, bottom_right;
  };
  // Orientation 6 is a quarter turn clockwise: the stored bottom left, blue, comes to the top left
  // and the stored top left, red, to the top right.
  const Case cases[] = {{1, red, green, blue, white}, {2, green, red, white, blue}, {3, white, blue, green, red},
                        {4, blue, white, red, green}, {5, red, blue, green, white}, {6, blue, red, white, green},
                        {7, white, green, blue, red}, {8, green, white, red, blue}};
  const auto near = [](platform::Rgb a, platform::Rgb b) {
    // The four colours differ by 255 in at least one channel, so a tolerance of 40 allows for JPEG
    // losses without taking one for another.
    return std::abs(a.r - b.r) < 40 && std::abs(a.g - b.g) < 40 && std::abs(a.b - b.b) < 40;
  };
  for (const Case& c : cases) {
    const host::ImportedPicture got = host::import_picture(jpeg_of(picture, c.orientation));
    ASSERT_TRUE(got.picture) << got.error;
    const platform::Frame& f = *got.picture;
    // Orientations 5 to 8 exchange the sides, so 32 x 16 is shown as 16 x 32.
    const bool turned = c.orientation >= 5;
    ASSERT_EQ(f.width, turned ? 16 : 32) << c.orientation;
    // One pixel in from each corner, taken from the picture's own size so that the same checks
    // serve both shapes.
    EXPECT_TRUE(near(f.at(1, 1), c.top_left)) << c.orientation;
    EXPECT_TRUE(near(f.at(f.width - 2, 1), c.top_right)) << c.orientation;
    EXPECT_TRUE(near(f.at(1, f.height - 2), c.bottom_left)) << c.orientation;
    EXPECT_TRUE(near(f.at(f.width - 2, f.height - 2), c.bottom_right)) << c.orientation;
  }
}

// A run-length BMP of 4 x 2 pixels: its palette (black, red, green, blue, white), then codes.
Bytes rle_bmp(int bits, const Bytes& codes, int32_t height = 2) {
  // Entries are blue, green, red and an unused byte, so the second one, 0, 0, 255, 0, is red.
  const Bytes palette = {0, 0, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0};
  const uint32_t offset = 14 + 40 + uint32_t(palette.size());
  // The pixel offset is 14 + 40 + 20 = 74. Compression is 1 for runs of bytes (RLE8) and 2 for
  // runs of nibbles (RLE4). The colour count of 5 has to match the palette, since the codes start
  // right behind it.
  return concat({{'B', 'M'},
                 le32(offset + uint32_t(codes.size())),
                 le32(0),
                 le32(offset),
                 le32(40),
                 le32(4),
                 le32(uint32_t(height)),
                 {1, 0, uint8_t(bits), 0},
                 le32(bits == 8 ? 1 : 2),
                 le32(0),
                 le32(0),
                 le32(0),
                 le32(5),
                 le32(0),
                 palette,
                 codes});
}

TEST(Import, RunLengthBmpsAreDecodedAndTheirDamageRefused) {
  using platform::Rgb;
  const Rgb black{0, 0, 0}, red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, white{255, 255, 255};
  struct Case {
    const char* what;
    Bytes bmp;
    std::vector<Rgb> top, bottom;  // empty: refused
  };
  // In RLE8, 4, 1 is four pixels of colour 1; 0, 0 ends the line; 0, 3 announces three literal
  // pixels, padded to an even count of bytes; 0, 1 ends the picture. In RLE4, 4, 0x12 gives 1, 2,
  // 1, 2, and 0, 2, 1, 0 moves one pixel right. Pixels no code reaches stay black. Colour 9 is
  // refused because the palette has five entries, but the fifth pixel of a run on a line of four
  // is merely dropped.
  const Case cases[] = {
      // Bottom line: a run of 4 reds; top: 3 pixels as they stand (padded), the 4th left out.
      {"RLE8", rle_bmp(8, {4, 1, 0, 0, 0, 3, 2, 0, 3, 0, 0, 1}), {green, black, blue, black}, {red, red, red, red}},
      // Runs of alternating nibbles, a delta of one pixel, and 3 nibbles as they stand.
      {"RLE4",
       rle_bmp(4, {4, 0x12, 0, 0, 0, 2, 1, 0, 0, 3, 0x43, 0x20, 0, 1}),
       {black, white, blue, green},
       {red, green, red, green}},
      {"past the end", rle_bmp(8, {4, 1, 0}), {}, {}},
      {"a run beyond the line, left out", rle_bmp(8, {5, 1, 0, 1}), {black, black, black, black}, {red, red, red, red}},
      {"a colour beyond the palette", rle_bmp(8, {1, 9, 0, 1}), {}, {}},
      {"stored top line first", rle_bmp(8, {0, 1}, -2), {}, {}},
  };
  for (const Case& c : cases) {
    const host::ImportedPicture got = host::import_picture(c.bmp);
    // Refused forms leave both lines empty. The continue matters: there is no picture to look into
    // below.
    if (c.top.empty()) {
      EXPECT_FALSE(got.picture) << c.what;
      EXPECT_NE(got.error.find("damaged"), std::string::npos) << c.what << ": " << got.error;
      continue;
    }
    ASSERT_TRUE(got.picture) << c.what << ": " << got.error;
    for (int x = 0; x < 4; ++x) {
      EXPECT_EQ(got.picture->at(x, 0), c.top[size_t(x)]) << c.what << " top " << x;
      EXPECT_EQ(got.picture->at(x, 1), c.bottom[size_t(x)]) << c.what << " bottom " << x;
    }
  }
}

TEST(Import, APngGivesItsOwnPixels) {
  const platform::Frame picture = photo(40, 30);
  const host::ImportedPicture got = host::import_picture(host::encode_png(picture));
  ASSERT_TRUE(got.picture) << got.error;
  // PNG loses nothing, so the whole frame has to be equal, without the tolerance the JPEG tests
  // need.
  EXPECT_TRUE(*got.picture == picture);
}

// Empty data chunks carry nothing: before the data they change nothing, alone they are no data.
TEST(Import, EmptyPngDataChunksAreNoData) {
  const platform::Frame picture = photo(4, 3);
  const Bytes png = host::encode_png(picture);
  // A chunk of length 0: its length, its type and the checksum of the type alone, so the chunk is
  // valid though it carries nothing.
  const Bytes empty_data = concat({be32(0), {'I', 'D', 'A', 'T'}, be32(0x35AF061E)});
  // The search finds the type of the first data chunk, bytes 4 to 8 of the empty one; four bytes
  // back is its length field. Inserting there keeps the chunks whole, while inserting at the type
  // would split one.
  const auto first_data = std::search(png.begin(), png.end(), empty_data.begin() + 4, empty_data.begin() + 8) - 4;
  Bytes with_empty(png.begin(), first_data);
  with_empty = concat({with_empty, empty_data, empty_data, Bytes(first_data, png.end())});
  const host::ImportedPicture got = host::import_picture(with_empty);
  ASSERT_TRUE(got.picture) << got.error;
  EXPECT_TRUE(*got.picture == picture);

  // Header, empty data and end chunk are each well formed, so only the lack of pixel data is left
  // as a reason to refuse.
  const Bytes only_empty = concat({png_header(4, 3), empty_data, be32(0), {'I', 'E', 'N', 'D'}, be32(0xAE426082)});
  const host::ImportedPicture none = host::import_picture(only_empty);
  EXPECT_FALSE(none.picture);
  EXPECT_NE(none.error.find("damaged or ends early"), std::string::npos) << none.error;
}

// Two frames of 2 x 1: red and a transparent pixel, then green and green.
TEST(Import, AnAnimatedGifGivesItsFirstFrameOverBlack) {
  // 0x81 announces a palette of four colours. The picture data are codes of 3 bits, lowest bits
  // first: 0x44, 0x0A reads 4 (clear), 0, 1, 5 (end), and 0x94, 0x0A reads 4, 2, 2, 5.
  const Bytes gif = {'G',  'I',  'F', '8',  '9', 'a',  2, 0, 1, 0, 0x81, 0, 0,    0xFF, 0,
                     0,    0,    0,   0xFF, 0,   0xFF, 0, 0, 0, 0,                          // red, blue, green, black
                     0x21, 0xF9, 4,   1,    10,  0,    1, 0,                                // colour 1 transparent
                     0x2C, 0,    0,   0,    0,   2,    0, 1, 0, 0, 2,    2, 0x44, 0x0A, 0,  // pixels 0, 1
                     0x21, 0xF9, 4,   0,    10,  0,    0, 0,                                //
                     0x2C, 0,    0,   0,    0,   2,    0, 1, 0, 0, 2,    2, 0x94, 0x0A, 0,  // pixels 2, 2
                     0x3B};
  const host::ImportedPicture got = host::import_picture(gif);
  ASSERT_TRUE(got.picture) << got.error;
  ASSERT_EQ(got.picture->width, 2);
  // Green here would mean that the second frame was drawn over the first.
  EXPECT_EQ(got.picture->at(0, 0), (platform::Rgb{255, 0, 0}));
  // The transparent colour is blue in the palette, so blue here would mean that transparency was
  // ignored.
  EXPECT_EQ(got.picture->at(1, 0), (platform::Rgb{0, 0, 0}));
}

using platform::Frame;
using platform::Rgb;
namespace mp = modern_pictures;

// 37 x 23, odd sides (the passes of an interlaced file end unevenly), of at most 256 colours.
Frame pattern() {
  // Eight reds, eight greens and four blues make at most 8 * 8 * 4 = 256 colours, which is what a
  // GIF palette can hold. That is why the GIF tests can ask for equal pixels.
  Frame f = Frame::blank(37, 23);
  for (int y = 0; y < 23; ++y)
    for (int x = 0; x < 37; ++x)
      f.set(x, y, {uint8_t(x % 8 * 32), uint8_t(y % 8 * 32), uint8_t((x / 8 + y / 8) % 4 * 64)});
  return f;
}

TEST(Import, PngsOfSixteenBitsAndInterlacedOnesGiveTheirOwnPixels) {
  for (const bool sixteen : {false, true}) {
    for (const bool interlaced : {false, true}) {
      // The four combinations share one expected frame: neither the deeper samples nor the order
      // of the passes may change a pixel.
      const host::ImportedPicture got = host::import_picture(mp::png_of(pattern(), {sixteen, interlaced}));
      ASSERT_TRUE(got.picture) << got.error;
      EXPECT_TRUE(*got.picture == pattern()) << (sixteen ? "16 bits" : "8 bits") << (interlaced ? ", interlaced" : "");
    }
  }
}

TEST(Import, GifsInterlacedOrNotGiveTheirOwnPixels) {
  for (const bool interlaced : {false, true}) {
    // An interlaced GIF stores its lines in four passes; a reader that took them in file order
    // would give the right lines in the wrong places.
    const host::ImportedPicture got = host::import_picture(mp::gif_of(pattern(), interlaced));
    ASSERT_TRUE(got.picture) << got.error;
    EXPECT_TRUE(*got.picture == pattern()) << interlaced;
  }
}

// A file cut short is damaged whatever its format: refused, not made with its lower part black.
TEST(Import, CutFilesOfEveryFormatAreRefused) {
  Frame photo = Frame::blank(64, 48);
  // Red and green alone give each of the 3072 pixels its own colour, too many for a GIF, so the
  // GIF entries below use pattern() instead.
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) photo.set(x, y, {uint8_t(x * 4), uint8_t(y * 5), uint8_t(x * y % 251)});
  const Bytes rle = {'B', 'M'};
  const std::pair<const char*, Bytes> files[] = {
      {"PNG", mp::png_of(photo, {})}, {"interlaced PNG", mp::png_of(photo, {false, true})}, {"JPEG", jpeg_of(photo)},
      {"GIF", mp::gif_of(pattern())}, {"interlaced GIF", mp::gif_of(pattern(), true)},      {"BMP", mp::bmp_of(photo)},
  };
  for (const auto& [format, whole] : files) {
    // The whole file has to be read first; otherwise a refusal of the cut one would say nothing
    // about the cut.
    ASSERT_TRUE(host::import_picture(whole).picture) << format;
    // Cuts late, in the middle and near the start. Each file has to be longer than 60 bytes, or
    // the copy would run past its end.
    for (const size_t kept : {whole.size() * 3 / 4, whole.size() / 2, size_t(60)}) {
      const host::ImportedPicture cut = host::import_picture(Bytes(whole.begin(), whole.begin() + ptrdiff_t(kept)));
      EXPECT_FALSE(cut.picture) << format << " cut to " << kept << " bytes";
      EXPECT_NE(cut.error.find("damaged or ends early"), std::string::npos) << format << ": " << cut.error;
    }
  }
}

// A BMP of 4 x 2 pixels in the given layout: header, masks and palette, then its lines.
struct BmpForm {
  // The size of the info header picks the layout: 12 for OS/2, 40 for the common one, 56 for the
  // one with masks inside.
  uint32_t info = 40;
  int bits = 24;
  // 0 is plain pixels, 3 is pixels split by bit masks.
  uint32_t compression = 0;
  bool top_first = false;
  Bytes after_header;  // masks, palette
  Bytes lines;         // as stored, padded
};

Bytes bmp(const BmpForm& f) {
  Bytes header;
  // The OS/2 header has sizes of 16 bits and neither a compression nor a colour count field, so
  // those members of the form are not written.
  if (f.info == 12) {
    mp::append(header, mp::le(12, 4));
    mp::append(header, mp::le(4, 2));
    mp::append(header, mp::le(2, 2));
    mp::append(header, mp::le(1, 2));
    mp::append(header, mp::le(uint32_t(f.bits), 2));
  } else {
    // A negative height, -2 as an unsigned number, marks the top line as stored first.
    for (uint32_t v : {f.info, 4u, f.top_first ? uint32_t(-2) : 2u}) mp::append(header, mp::le(v, 4));
    mp::append(header, mp::le(1, 2));
    mp::append(header, mp::le(uint32_t(f.bits), 2));
    mp::append(header, mp::le(f.compression, 4));
    // Twenty bytes are written so far; zeros fill the rest, 20 bytes for a header of 40 and 36 for
    // one of 56.
    header.resize(f.info, 0);
    // Byte 32 of the header is the colour count, at four bytes an entry. Left at zero it would
    // stand for a full palette, 256 entries at 8 bits, and the lines would be taken for part of
    // it.
    if (f.bits <= 8) std::copy_n(mp::le(uint32_t(f.after_header.size() / 4), 4).begin(), 4, header.begin() + 32);
  }
  // The pixels start behind the file header, the info header and the masks or palette: 14 + 40 +
  // 20 = 74 with the five colours.
  const uint32_t offset = 14 + uint32_t(header.size() + f.after_header.size());
  Bytes out = {'B', 'M'};
  mp::append(out, mp::le(offset + uint32_t(f.lines.size()), 4));
  mp::append(out, mp::le(0, 4));
  mp::append(out, mp::le(offset, 4));
  mp::append(out, header);
  mp::append(out, f.after_header);
  mp::append(out, f.lines);
  return out;
}

TEST(Import, BmpsOfEveryLayoutGiveTheirPixels) {
  const Rgb black{0, 0, 0}, red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, white{255, 255, 255};
  const Bytes palette = {0, 0, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0};  // BGRx
  const auto with_masks = [](std::initializer_list<uint32_t> masks) {
    Bytes m;
    for (uint32_t v : masks) mp::append(m, mp::le(v, 4));
    return m;
  };
  // The V3 header (56 bytes) carries its masks inside: the header bytes 40 to 55.
  const auto v3 = [&](int bits, Bytes masks, Bytes lines) {
    BmpForm f{56, bits, 3, false, {}, lines};
    Bytes b = bmp(f);
    // Byte 54 of the file is byte 40 of the info header, behind the file header of 14. Four masks
    // fill bytes 54 to 69, just up to the lines at 70, so more than four would overwrite pixels.
    std::copy(masks.begin(), masks.end(), b.begin() + 54);
    return b;
  };
  struct Case {
    const char* what;
    Bytes file;
    std::vector<Rgb> top, bottom;  // empty: refused
  };
  // Unless marked otherwise, the first stored line is the bottom one, and each line fills a
  // multiple of four bytes. In 1 bit, 0x50 is 0101: black, red, black, red. In 5-5-5, the bytes 0,
  // 0x7C are 0x7C00, full red. The 32-bit form without masks has zero in each fourth byte and is
  // still opaque, while with an alpha mask 128 dims red to 128 over black and 0 leaves black.
  const Case cases[] = {
      {"1 bit",
       bmp({40, 1, 0, false, Bytes(palette.begin(), palette.begin() + 8), {0x50, 0, 0, 0, 0xA0, 0, 0, 0}}),
       {red, black, red, black},
       {black, red, black, red}},
      {"4 bits",
       bmp({40, 4, 0, false, palette, {0x12, 0x34, 0, 0, 0x43, 0x21, 0, 0}}),
       {white, blue, green, red},
       {red, green, blue, white}},
      {"8 bits, top line first",
       bmp({40, 8, 0, true, palette, {1, 2, 3, 4, 4, 3, 2, 1}}),
       {red, green, blue, white},
       {white, blue, green, red}},
      {"OS/2, 1 bit",
       bmp({12, 1, 0, false, {0, 0, 0, 0, 0, 255}, {0x50, 0, 0, 0, 0xA0, 0, 0, 0}}),
       {red, black, red, black},
       {black, red, black, red}},
      {"16 bits, 5-5-5",
       bmp({40, 16, 0, false, {}, {0, 0x7C, 0xE0, 0x03, 0x1F, 0, 0xFF, 0x7F, 0xFF, 0x7F, 0, 0, 0, 0, 0, 0x7C}}),
       {white, black, black, red},
       {red, green, blue, white}},
      {"16 bits, 5-6-5 masks",
       bmp({40,
            16,
            3,
            false,
            with_masks({0xF800, 0x07E0, 0x001F}),
            {0, 0xF8, 0xE0, 0x07, 0x1F, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}}),
       {black, black, black, black},
       {red, green, blue, white}},
      {"24 bits",
       bmp({40, 24, 0, false, {}, {0,   0,   255, 0, 255, 0, 255, 0, 0, 255, 255, 255,
                                   255, 255, 255, 0, 0,   0, 0,   0, 0, 0,   0,   255}}),
       {white, black, black, red},
       {red, green, blue, white}},
      {"32 bits, unused alpha",
       bmp({40, 32, 0, false, {}, {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0,
                                   0, 0, 0,   0, 0, 0,   0, 0, 0,   0, 0, 0, 255, 255, 255, 0}}),
       {black, black, black, white},
       {red, green, blue, white}},
      {"32 bits, alpha in a V3 mask",
       v3(32, with_masks({0xFF0000, 0xFF00, 0xFF, 0xFF000000}),
          {0, 0, 255, 255, 0, 255, 0, 0, 0, 0, 255, 128, 255, 255, 255, 255,
           0, 0, 0,   0,   0, 0,   0, 0, 0, 0, 0,   0,   0,   0,   0,   0}),
       {black, black, black, black},
       {red, black, {128, 0, 0}, white}},
      {"a colour beyond its palette", bmp({40, 8, 0, false, palette, {1, 2, 3, 9, 0, 0, 0, 0}}), {}, {}},
      {"bit masks on 24 bits", bmp({40, 24, 3, false, with_masks({0xFF, 0xFF00, 0xFF0000}), Bytes(24, 0)}), {}, {}},
  };
  for (const Case& c : cases) {
    const host::ImportedPicture got = host::import_picture(c.file);
    // Two forms are refused: colour 9 in a palette of five, and bit masks on 24-bit pixels, which
    // the format allows for 16 and 32 bits only.
    if (c.top.empty()) {
      EXPECT_FALSE(got.picture) << c.what;
      EXPECT_NE(got.error.find("damaged"), std::string::npos) << c.what << ": " << got.error;
      continue;
    }
    ASSERT_TRUE(got.picture) << c.what << ": " << got.error;
    // All comparisons are exact, since these forms store their colours without loss.
    for (int x = 0; x < 4; ++x) {
      EXPECT_EQ(got.picture->at(x, 0), c.top[size_t(x)]) << c.what << " top " << x;
      EXPECT_EQ(got.picture->at(x, 1), c.bottom[size_t(x)]) << c.what << " bottom " << x;
    }
  }
}

}  // namespace
