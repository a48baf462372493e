#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

// What the monitor shows: width x height pixels, 8-bit RGB, top line first.
struct Frame {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // width * height * 3 bytes

  static Frame blank(int w, int h) { return Frame{w, h, std::vector<uint8_t>(size_t(w) * size_t(h) * 3)}; }
  Rgb at(int x, int y) const {
    const uint8_t* p = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
    return {p[0], p[1], p[2]};
  }
  void set(int x, int y, Rgb c) {
    uint8_t* p = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
  }
  bool operator==(const Frame&) const = default;
};

// A screen of at most 256 colours as the adapter's colour numbers: each pixel a byte into
// `colours`. A third of the size of its frame.
struct PaletteFrame {
  int width = 0;
  int height = 0;
  std::array<Rgb, 256> colours{};
  std::vector<uint8_t> pixels;  // width * height bytes

  // The pixels, with room kept for a byte more a line: an encoder may put a header before each
  // line in place.
  void allocate() {
    pixels.reserve((size_t(width) + 1) * size_t(height));
    pixels.resize(size_t(width) * size_t(height));
  }
  Frame to_rgb() const {
    Frame frame{width, height, std::vector<uint8_t>(pixels.size() * 3)};
    uint8_t* out = frame.rgb.data();
    for (const uint8_t v : pixels) {
      const Rgb c = colours[v];
      *out++ = c.r;
      *out++ = c.g;
      *out++ = c.b;
    }
    return frame;
  }
};

// A 6-bit DAC level as the monitor shows it in 8 bits.
constexpr uint8_t dac_to_8bit(uint8_t v) { return static_cast<uint8_t>(((v & 63) << 2) | ((v & 63) >> 4)); }
// A 2-bit EGA/CGA level 0..3 as 0x00, 0x55, 0xAA, 0xFF.
constexpr uint8_t level2_to_8bit(uint8_t level) { return static_cast<uint8_t>((level & 3) * 0x55); }

}  // namespace platform
