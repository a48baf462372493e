#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace test_support {

// Small PCX files for fixtures, encoded as a PC paint program writes them.
struct PcxPicture {
  int width = 0, height = 0;
  int xmin = 0, ymin = 0;
  // The colour of a pixel: 0-255 in an 8-bit picture, 0-15 in a 4-plane one.
  std::function<uint8_t(int x, int y)> pixel;
  // 8-bit pictures: 256 RGB triples of 8-bit levels (the file's palette block).
  std::array<uint8_t, 768> palette256{};
  // 4-plane pictures: the 16 header triples.
  std::array<uint8_t, 48> palette16{};
};

// Version 5, 8 bits per pixel, one plane, with the 769-byte palette block at the end.
std::vector<uint8_t> pcx_8bit(const PcxPicture& picture);
// Version 5, 1 bit per pixel, four planes, the 16-colour palette in the header.
std::vector<uint8_t> pcx_planar16(const PcxPicture& picture);
// Version 5 of any form: line(y) gives the planes x bytes_per_line bytes of line y, each line
// encoded alone; the picture's size, position and 16 header colours from p (p.pixel unused).
std::vector<uint8_t> pcx_of_lines(const PcxPicture& p, int bits, int planes, int bytes_per_line,
                                  const std::function<std::vector<uint8_t>(int y)>& line);
// The PCX run-length code of one line.
std::vector<uint8_t> pcx_encode_line(const std::vector<uint8_t>& line);

// A colourful 8-bit test picture: pixel (x, y) has colour (x + 3 * y + shade) mod 256 and a
// palette of distinct levels, so that swapped channels or shifted lines show; shade tells
// pictures apart.
PcxPicture test_picture_8bit(int width, int height, int shade = 0);
// The same palette with the colours in 4 x 4 blocks, (x / 4 + 7 * (y / 4) + shade) mod 256, so
// that a picture still shows its pattern when drawn smaller.
PcxPicture test_blocks_8bit(int width, int height, int shade = 0);

}  // namespace test_support
