// Golden frames: screens of every adapter family, drawn on the modelled PC through its BIOS, its
// ports and its memory, compared pixel for pixel with the PNG files beside this file.
// To rewrite the files after a deliberate change of the scan-out: MAVROK_UPDATE_GOLDEN=1 ctest -R Golden
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "host/png/png.h"
#include "platform/machine.h"

namespace {

using platform::Machine;
using platform::Profile;

std::filesystem::path golden_dir() { return std::filesystem::path(__FILE__).parent_path(); }

void int10(Machine& pc, uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
  platform::Regs r;
  r.ax = ax;
  r.bx = bx;
  r.cx = cx;
  r.dx = dx;
  pc.int10(r);
}

void set_mode(Machine& pc, uint16_t number) {
  if (number >= 0x100) int10(pc, 0x4F02, number);
  else int10(pc, number);
}

void text_at(Machine& pc, int row, int column, std::string_view text, uint8_t attribute) {
  for (char c : text) {
    int10(pc, 0x0200, 0, 0, uint16_t(row << 8 | column++));
    int10(pc, uint16_t(0x0900 | uint8_t(c)), attribute, 1);
  }
}

// Text: one row a colour pair, then the whole character set, two rows of 128.
void text_card(Machine& pc, std::string_view title, int columns) {
  text_at(pc, 0, 0, title, 0x1F);
  text_at(pc, 0, int(title.size()) + 1, "\xC9\xCD\xBB\xBA\xC4\xB3\xB0\xB1\xB2\xDB", 0x1F);
  for (int a = 0; a < 16; ++a) text_at(pc, 1 + a, a, "Attr\x01\x02\x03", uint8_t(a * 16 + (15 - a)));
  for (int code = 0; code < 256; ++code) {
    int10(pc, 0x0200, 0, 0, uint16_t((18 + code / columns) << 8 | code % columns));
    int10(pc, uint16_t(0x0900 | code), 0x07, 1);
  }
}

// Graphics through the BIOS's own pixel routine: bands of every colour, a diagonal, a title.
void pixel_card(Machine& pc, std::string_view title, int width, int height, int colours) {
  const int band = std::max(1, width / std::min(colours, 16));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      int c = colours > 16 ? (x / 8 + (y / 8) * 16) % colours : (x / band) % colours;
      if (x == y || x == width - 1 - y) c = colours - 1;
      int10(pc, uint16_t(0x0C00 | uint8_t(c)), 0, uint16_t(x), uint16_t(y));
    }
  }
  text_at(pc, 1, 1, title, uint8_t(colours > 16 ? 15 : colours - 1));
}

void bios_pixels(Machine& pc, std::string_view title, uint16_t mode, int width, int height, int colours) {
  set_mode(pc, mode);
  pixel_card(pc, title, width, height, colours);
}

void out_indexed(Machine& pc, uint16_t port, uint8_t index, uint8_t value) {
  pc.out(port, index);
  pc.out(uint16_t(port + 1), value);
}

// Mode 12h drawn through the graphics controller: write modes 0-3, set/reset, the logical
// functions, the bit mask, a latch copy, and one plane through the map mask.
void vga_write_modes(Machine& pc) {
  set_mode(pc, 0x12);
  auto a000 = [&](uint32_t offset) { return 0xA0000 + offset; };
  auto write = [&](uint32_t offset, uint8_t v) { pc.memory().write_phys(a000(offset), v); };
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 80; ++x) {  // write mode 2: a colour a byte
      out_indexed(pc, 0x3CE, 5, 0x02);
      write(uint32_t(y * 80 + x), uint8_t((x / 5 + y / 60) & 15));
    }
  out_indexed(pc, 0x3CE, 5, 0x00);
  out_indexed(pc, 0x3CE, 1, 0x0F);  // set/reset on all planes, colour 14, bit mask 0xAA
  out_indexed(pc, 0x3CE, 0, 0x0E);
  out_indexed(pc, 0x3CE, 8, 0xAA);
  for (int y = 40; y < 120; ++y)
    for (int x = 4; x < 30; ++x) {
      pc.memory().read_phys(a000(uint32_t(y * 80 + x)));
      write(uint32_t(y * 80 + x), 0);
    }
  out_indexed(pc, 0x3CE, 1, 0x00);
  out_indexed(pc, 0x3CE, 8, 0xFF);
  out_indexed(pc, 0x3CE, 3, 0x18 | 2);  // XOR, data rotated right by 2
  for (int y = 140; y < 220; ++y)
    for (int x = 10; x < 50; ++x) {
      pc.memory().read_phys(a000(uint32_t(y * 80 + x)));
      write(uint32_t(y * 80 + x), 0x3C);
    }
  out_indexed(pc, 0x3CE, 3, 0x00);
  out_indexed(pc, 0x3CE, 5, 0x03);  // write mode 3: the data masks the set/reset colour
  out_indexed(pc, 0x3CE, 0, 0x09);
  for (int y = 240; y < 300; ++y)
    for (int x = 20; x < 70; ++x) {
      pc.memory().read_phys(a000(uint32_t(y * 80 + x)));
      write(uint32_t(y * 80 + x), uint8_t(0x81 << (y & 3)));
    }
  out_indexed(pc, 0x3CE, 5, 0x01);  // write mode 1: copy a block through the latches
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 20; ++x) {
      pc.memory().read_phys(a000(uint32_t((40 + y) * 80 + 4 + x)));
      write(uint32_t((360 + y) * 80 + 50 + x), 0);
    }
  out_indexed(pc, 0x3CE, 5, 0x00);
  out_indexed(pc, 0x3C4, 2, 0x04);  // only plane 2, through a whole-line transfer
  std::vector<uint8_t> line(80, 0xF0);
  for (int y = 430; y < 470; ++y) pc.memory().write(0xA000, uint16_t(y * 80), line);
  out_indexed(pc, 0x3C4, 2, 0x0F);
}

// Mode 13h with a DAC of its own: a ramp of greys and of reds, pixels through line transfers.
void vga_mode13_dac(Machine& pc) {
  set_mode(pc, 0x13);
  pc.out(0x3C8, 0);
  for (int i = 0; i < 256; ++i) {
    const uint8_t level = uint8_t((i & 127) / 2);
    pc.out(0x3C9, level);
    pc.out(0x3C9, i < 128 ? level : 0);
    pc.out(0x3C9, i < 128 ? level : 0);
  }
  std::vector<uint8_t> line(320);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) line[size_t(x)] = uint8_t((x * 256 / 320 + (y / 100) * 128) & 255);
    pc.memory().write(0xA000, uint16_t(y * 320), line);
  }
  text_at(pc, 12, 10, "Mode 13h DAC", 0x7F);
}

// Mode 12h scrolled by the start address and the pixel panning, with a palette register changed.
void vga_panned(Machine& pc, std::string_view name) {
  bios_pixels(pc, name, 0x12, 640, 480, 16);
  int10(pc, 0x1000, 0x3F01);  // palette register 1 to bright white
  out_indexed(pc, 0x3D4, 0x0C, 0x00);
  out_indexed(pc, 0x3D4, 0x0D, 0xA3);  // two lines and three bytes on
  pc.in(0x3DA);
  pc.out(0x3C0, 0x33);
  pc.out(0x3C0, 0x05);
}

// Hercules graphics: the card's registers through its ports, a grid straight into page 0.
void hercules_graphics(Machine& pc, std::string_view) {
  static constexpr uint8_t kCrtc[12] = {0x35, 0x2D, 0x2E, 0x07, 0x5B, 0x02, 0x57, 0x57, 0x02, 0x03, 0x00, 0x00};
  pc.out(0x3BF, 0x03);
  pc.out(0x3B8, 0x22);
  for (uint8_t r = 0; r < sizeof kCrtc; ++r) out_indexed(pc, 0x3B4, r, kCrtc[r]);
  pc.out(0x3B8, 0x2A);
  for (int y = 0; y < 348; ++y)
    for (int b = 0; b < 90; ++b) {
      uint8_t v = (y % 29 == 0) ? 0xFF : (b % 5 == 0 ? 0x81 : 0x00);
      if (y >= 120 && y < 220) v = uint8_t(b * 3 + y);
      pc.memory().write_phys(0xB0000 + uint32_t(0x2000 * (y % 4) + 90 * (y / 4) + b), v);
    }
}

using Draw = std::function<void(Machine&, std::string_view name)>;

Draw text(uint16_t mode, int columns) {
  return [=](Machine& pc, std::string_view name) {
    set_mode(pc, mode);
    text_card(pc, name, columns);
  };
}

Draw pixels(uint16_t mode, int width, int height, int colours) {
  return [=](Machine& pc, std::string_view name) { bios_pixels(pc, name, mode, width, height, colours); };
}

// A drawing, then one more BIOS call (a palette change, say).
Draw then_int10(Draw draw, uint16_t ax, uint16_t bx) {
  return [=](Machine& pc, std::string_view name) {
    draw(pc, name);
    int10(pc, ax, bx);
  };
}

struct Scene {
  const char* name;
  Profile profile;
  Draw draw;
};

void PrintTo(const Scene& s, std::ostream* os) { *os << s.name; }

const std::vector<Scene>& scenes() {
  static const std::vector<Scene> all = {
      {"cga_text40", Profile::Cga, text(1, 40)},
      {"cga_text80", Profile::Cga, text(3, 80)},
      {"cga_mode4_palette0", Profile::Cga, then_int10(pixels(4, 320, 200, 4), 0x0B00, 0x0100)},
      {"cga_mode6", Profile::Cga, pixels(6, 640, 200, 2)},
      {"ega_text80", Profile::Ega, text(3, 80)},
      {"ega_mode0d", Profile::Ega, pixels(0x0D, 320, 200, 16)},
      {"ega_mode10", Profile::Ega, then_int10(pixels(0x10, 640, 350, 16), 0x1000, 0x2A02)},
      {"ega_mode4", Profile::Ega, pixels(4, 320, 200, 4)},
      {"vga_text40", Profile::Vga, text(1, 40)},
      {"vga_text80", Profile::Vga, text(3, 80)},
      {"vga_mono7", Profile::Vga, text(7, 80)},
      {"vga_mode4_blue", Profile::Vga, then_int10(pixels(4, 320, 200, 4), 0x0B00, 0x0001)},
      {"vga_mode6", Profile::Vga, pixels(6, 640, 200, 2)},
      {"vga_mode11", Profile::Vga, pixels(0x11, 640, 480, 2)},
      {"vga_mode12_write_modes", Profile::Vga, [](Machine& pc, std::string_view) { vga_write_modes(pc); }},
      {"vga_mode12_panned", Profile::Vga, vga_panned},
      {"vga_mode13", Profile::Vga, pixels(0x13, 320, 200, 256)},
      {"vga_mode13_dac", Profile::Vga, [](Machine& pc, std::string_view) { vga_mode13_dac(pc); }},
      {"vesa_text80_after_101", Profile::Svga,
       [](Machine& pc, std::string_view name) {
         bios_pixels(pc, name, 0x101, 640, 480, 256);
         text(3, 80)(pc, name);
       }},
      {"vesa_101", Profile::Svga, pixels(0x101, 640, 480, 256)},
      {"vesa_102", Profile::Svga, pixels(0x102, 800, 600, 16)},
      {"vesa_103", Profile::Svga, pixels(0x103, 800, 600, 256)},
      {"hercules_text", Profile::Hercules, text(7, 80)},
      {"hercules_graphics", Profile::Hercules, hercules_graphics},
  };
  return all;
}

// The first differing pixel, for the failure message.
std::string first_difference(const platform::Frame& got, const platform::Frame& want) {
  if (got.width != want.width || got.height != want.height) {
    return "size " + std::to_string(got.width) + "x" + std::to_string(got.height) + ", golden " +
           std::to_string(want.width) + "x" + std::to_string(want.height);
  }
  for (int y = 0; y < got.height; ++y)
    for (int x = 0; x < got.width; ++x)
      if (!(got.at(x, y) == want.at(x, y)))
        return "first different pixel at " + std::to_string(x) + "," + std::to_string(y);
  return "identical";
}

class Golden : public testing::TestWithParam<Scene> {};

TEST_P(Golden, FrameMatchesItsPicture) {
  const Scene& s = GetParam();
  Machine pc{s.profile};
  s.draw(pc, s.name);
  const platform::Frame frame = pc.scanout();
  const std::filesystem::path file = golden_dir() / (std::string(s.name) + ".png");
  const char* update = std::getenv("MAVROK_UPDATE_GOLDEN");
  if (update && std::string_view(update) == "1") {
    ASSERT_TRUE(host::write_png(file, frame)) << file;
    return;
  }
  const auto want = host::read_png(file);
  ASSERT_TRUE(want) << "missing golden frame " << file;
  EXPECT_TRUE(frame == *want) << s.name << ": " << first_difference(frame, *want);
}

INSTANTIATE_TEST_SUITE_P(Frames, Golden, testing::ValuesIn(scenes()),
                         [](const testing::TestParamInfo<Scene>& info) { return std::string(info.param.name); });

}  // namespace
