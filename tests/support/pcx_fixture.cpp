/*
 * Builds PCX files in memory: a 128-byte header, then run-length coded lines from top to bottom,
 * then a palette block for 8-bit pictures. The encoders share the header builder and the line
 * encoder, and differ in how they lay out the bytes of a line. Pixels come from the picture's
 * callback, which must be set except when the caller supplies whole lines.
 */
#include "support/pcx_fixture.h"

namespace test_support {

namespace {

void put16(std::vector<uint8_t>& out, size_t at, int value) {
  out[at] = uint8_t(value & 0xFF);
  out[at + 1] = uint8_t((value >> 8) & 0xFF);
}

std::vector<uint8_t> header(const PcxPicture& p, int bits, int planes, int bytes_per_line) {
  std::vector<uint8_t> h(128, 0);
  h[0] = 0x0A;
  h[1] = 5;
  h[2] = 1;
  h[3] = uint8_t(bits);
  put16(h, 4, p.xmin);
  put16(h, 6, p.ymin);
  // The far corner is inclusive: width 320 at xmin 0 stores 319.
  put16(h, 8, p.xmin + p.width - 1);
  put16(h, 10, p.ymin + p.height - 1);
  put16(h, 12, p.width);
  put16(h, 14, p.height);
  for (size_t i = 0; i < 48; ++i) h[16 + i] = p.palette16[i];
  h[65] = uint8_t(planes);
  put16(h, 66, bytes_per_line);
  put16(h, 68, 1);
  return h;
}

void append(std::vector<uint8_t>& out, const std::vector<uint8_t>& more) {
  out.insert(out.end(), more.begin(), more.end());
}

}  // namespace

// Runs stop at 63 because the count fills the low six bits of a byte whose top two are set. A
// hundred equal bytes v become FF v E5 v.
std::vector<uint8_t> pcx_encode_line(const std::vector<uint8_t>& line) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < line.size();) {
    size_t k = 1;
    while (i + k < line.size() && k < 63 && line[i + k] == line[i]) ++k;
    // A lone byte of 0xC0 or more would read as a count, so 0xC5 is written as C1 C5.
    if (k > 1 || line[i] >= 0xC0) { out.push_back(uint8_t(0xC0 + k)); }
    out.push_back(line[i]);
    i += k;
  }
  return out;
}

std::vector<uint8_t> pcx_of_lines(const PcxPicture& p, int bits, int planes, int bytes_per_line,
                                  const std::function<std::vector<uint8_t>(int y)>& line) {
  std::vector<uint8_t> file = header(p, bits, planes, bytes_per_line);
  for (int y = 0; y < p.height; ++y) append(file, pcx_encode_line(line(y)));
  return file;
}

std::vector<uint8_t> pcx_8bit(const PcxPicture& p) {
  // Lines have an even length; at odd widths the extra last byte stays 0.
  const int bytes_per_line = p.width + (p.width & 1);
  std::vector<uint8_t> file = header(p, 8, 1, bytes_per_line);
  for (int y = 0; y < p.height; ++y) {
    std::vector<uint8_t> line(size_t(bytes_per_line), 0);
    for (int x = 0; x < p.width; ++x) line[size_t(x)] = p.pixel(x, y);
    append(file, pcx_encode_line(line));
  }
  // The marker byte precedes the 768 palette bytes, so a reader finds it 769 bytes from the end.
  file.push_back(0x0C);
  file.insert(file.end(), p.palette256.begin(), p.palette256.end());
  return file;
}

std::vector<uint8_t> pcx_planar16(const PcxPicture& p) {
  int bytes_per_line = (p.width + 7) / 8;
  // Width 17 needs 3 bytes per plane, rounded up to 4.
  bytes_per_line += bytes_per_line & 1;
  std::vector<uint8_t> file = header(p, 1, 4, bytes_per_line);
  for (int y = 0; y < p.height; ++y) {
    std::vector<uint8_t> line(size_t(bytes_per_line) * 4, 0);
    for (int x = 0; x < p.width; ++x) {
      const uint8_t colour = p.pixel(x, y);
      for (int plane = 0; plane < 4; ++plane) {
        // The leftmost pixel is the top bit. With 2 bytes per line, x = 10 in plane 2 sets 0x20 in
        // byte 5.
        if (colour & (1 << plane)) line[size_t(plane * bytes_per_line + x / 8)] |= uint8_t(0x80 >> (x % 8));
      }
    }
    append(file, pcx_encode_line(line));
  }
  return file;
}

PcxPicture test_picture_8bit(int width, int height, int shade) {
  PcxPicture p;
  p.width = width;
  p.height = height;
  p.pixel = [shade](int x, int y) { return uint8_t((x + 3 * y + shade) & 0xFF); };
  for (int i = 0; i < 256; ++i) {
    p.palette256[size_t(3 * i)] = uint8_t(i);
    p.palette256[size_t(3 * i + 1)] = uint8_t(255 - i);
    p.palette256[size_t(3 * i + 2)] = uint8_t((i * 7) & 0xFF);
  }
  return p;
}

PcxPicture test_blocks_8bit(int width, int height, int shade) {
  PcxPicture p = test_picture_8bit(width, height);
  p.pixel = [shade](int x, int y) { return uint8_t((x / 4 + y / 4 * 7 + shade) & 0xFF); };
  return p;
}

}  // namespace test_support
