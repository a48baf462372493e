// Pictures that no mode shows whole, as the browser takes them from the library: decoded from
// their own pixels on the host side.
#include <gtest/gtest.h>

#include "mavrok/mavrok.hpp"
#include "support/pcx_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

void put16(Bytes& b, size_t at, int v) { b[at] = uint8_t(v), b[at + 1] = uint8_t(v >> 8); }

// A PCX header of bits x planes, the picture w x h at 0,0.
Bytes pcx_header(int bits, int planes, int bytes_per_line, int w, int h) {
  Bytes b(128, 0);
  b[0] = 0x0A, b[1] = 5, b[2] = 1, b[3] = uint8_t(bits);
  put16(b, 8, w - 1);
  put16(b, 10, h - 1);
  b[65] = uint8_t(planes);
  put16(b, 66, bytes_per_line);
  return b;
}

void append_line(Bytes& file, const Bytes& line) {
  const Bytes encoded = test_support::pcx_encode_line(line);
  file.insert(file.end(), encoded.begin(), encoded.end());
}

TEST(OwnPixels, TwentyFourBitPcxGivesItsColours) {
  const int w = 5, h = 3;
  Bytes file = pcx_header(8, 3, 6, w, h);
  for (int y = 0; y < h; ++y) {
    Bytes line(18, 0);
    for (int x = 0; x < w; ++x)
      line[size_t(x)] = uint8_t(10 * x), line[size_t(6 + x)] = uint8_t(y), line[size_t(12 + x)] = 200;
    append_line(file, line);
  }
  const mavrok::Result<mavrok::Picture> p = mavrok::render(file);
  ASSERT_TRUE(p) << p.error().message;
  EXPECT_TRUE(p->own_pixels);
  EXPECT_FALSE(p->indexed());
  EXPECT_EQ(p->width, w);
  EXPECT_EQ(p->screen_width, w) << "square pixels: the picture is its own screen";
  EXPECT_EQ(p->at(4, 2), (mavrok::Rgb{40, 2, 200}));
  EXPECT_TRUE(p->incomplete.empty());
}

TEST(OwnPixels, PackedFourBitPcxTakesItsHeaderPalette) {
  Bytes file = pcx_header(4, 1, 2, 4, 1);
  file[16 + 3 * 5] = 0x12, file[16 + 3 * 5 + 1] = 0x34, file[16 + 3 * 5 + 2] = 0x56;
  append_line(file, {0x05, 0x50});
  const auto p = mavrok::render(file);
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->indexed());
  EXPECT_EQ(p->pixels, (Bytes{0, 5, 5, 0}));
  EXPECT_EQ(p->at(1, 0), (mavrok::Rgb{0x12, 0x34, 0x56}));
}

TEST(OwnPixels, APcxLargerThanEveryScreenKeepsItsPaletteBlock) {
  test_support::PcxPicture picture = test_support::test_picture_8bit(1400, 1100, 3);
  const auto p = mavrok::render(test_support::pcx_8bit(picture));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->width, 1400);
  EXPECT_EQ(p->height, 1100);
  const uint8_t colour = picture.pixel(1399, 1099);
  EXPECT_EQ(p->pixels.back(), colour);
  EXPECT_EQ(p->palette[colour], (mavrok::Rgb{picture.palette256[3 * colour], picture.palette256[3 * colour + 1],
                                             picture.palette256[3 * colour + 2]}));
}

TEST(OwnPixels, AnOgfLargerThanEveryScreenTakesItsPaletteBlockAsTheReaderDoes) {
  const int w = 1400, h = 1100;
  Bytes file = {'V', 'O', 'I', 1, 0, 0, 0, 0};
  file.resize(32, 0);
  put16(file, 8, w - 1);
  put16(file, 10, h - 1);
  file[18] = 1, file[19] = 1, file[20] = 8;  // 8 bits x 1 plane
  put16(file, 21, w);
  file[23] = 1;  // a palette block of 768 bytes ends the file
  put16(file, 24, 768);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) file.push_back(uint8_t((x + y) % 200));
  for (int i = 0; i < 768; ++i) file.push_back(uint8_t(i % 64));  // levels of the DAC's 6 bits
  const auto p = mavrok::render(file);
  ASSERT_TRUE(p) << p.error().message;
  EXPECT_TRUE(p->own_pixels);
  EXPECT_EQ(p->width, w);
  EXPECT_EQ(p->height, h);
  // Colour 3 is levels 9, 10, 11, at 8 bits as the DAC shows them.
  EXPECT_EQ(p->at(3, 0), (mavrok::Rgb{9 << 2, 10 << 2, 11 << 2}));
}

TEST(OwnPixels, ACutFileGivesTheLinesItHoldsAndSaysSo) {
  Bytes file = pcx_header(8, 3, 2, 2, 4);
  for (int y = 0; y < 2; ++y) append_line(file, Bytes(6, 0x40));
  const auto p = mavrok::render(file);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->incomplete, "the file ends early, in picture line 3 of 4");
  EXPECT_EQ(p->at(1, 1), (mavrok::Rgb{0x40, 0x40, 0x40}));
  EXPECT_EQ(p->at(1, 3), (mavrok::Rgb{0, 0, 0}));
}

TEST(OwnPixels, GemImageOfTwoPlanesWithRunsPatternsAndRepeatedLines) {
  // 16 x 3 pixels, two planes, patterns of 1 byte.
  Bytes file = {0, 1, 0, 8, 0, 2, 0, 1, 0, 0x55, 0, 0x55, 0, 16, 0, 3};
  const Bytes records = {
      0x00, 0x00, 0xFF, 0x02,  // the next scan line shows twice
      0x81, 0x01,              // plane 0: a solid run of one 0xFF byte, one of 0x00
      0x80, 0x02, 0x0F, 0xF0,  // plane 1: a bit string
      0x00, 0x02, 0xAA,        // plane 0: the pattern AA twice
      0x02,                    // plane 1: two bytes of 0x00
  };
  file.insert(file.end(), records.begin(), records.end());
  const auto p = mavrok::render(file);
  ASSERT_TRUE(p) << p.error().message;
  EXPECT_TRUE(p->own_pixels) << "a mode shows only the first plane";
  EXPECT_EQ(p->at(0, 0), (mavrok::Rgb{255, 0, 0})) << "GEM's colours: white, red, green, yellow";
  auto row = [&](int y) { return Bytes(p->pixels.begin() + y * 16, p->pixels.begin() + y * 16 + 16); };
  EXPECT_EQ(row(0), (Bytes{1, 1, 1, 1, 3, 3, 3, 3, 2, 2, 2, 2, 0, 0, 0, 0}));
  EXPECT_EQ(row(1), row(0));
  EXPECT_EQ(row(2), (Bytes{1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0}));
}

TEST(OwnPixels, WhatItDoesNotTake) {
  Bytes huge = pcx_header(8, 3, 20000, 20000, 20000);
  const auto claimed = mavrok::render(huge);
  ASSERT_FALSE(claimed);
  EXPECT_NE(claimed.error().message.find("more than the host decodes"), std::string::npos);
  EXPECT_FALSE(mavrok::render(pcx_header(3, 1, 2, 4, 1))) << "3 bits a pixel";
  EXPECT_FALSE(mavrok::render(pcx_header(8, 1, 2, 4, 1))) << "lines shorter than the width";
  EXPECT_FALSE(mavrok::render(Bytes(200, 0x41))) << "no format of the six";
  Bytes six_planes = {0, 1, 0, 8, 0, 6, 0, 1, 0, 0x55, 0, 0x55, 0, 8, 0, 1, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01};
  EXPECT_FALSE(mavrok::render(six_planes)) << "a GEM IMG of 6 planes";
}

}  // namespace
