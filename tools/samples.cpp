// mavrok-samples [DIR]: draws the bundled sample pictures on the modelled PC, through its BIOS
// and video memory, and saves them as the program's own writers do (default DIR: samples).
//   PLASMA.PCX    mode 0x13, 320 x 200, 256 colours (SAVEPCX)
//   SPIRAL.PCX    VESA mode 0x101, 640 x 480, 256 colours (read back through the VESA window)
//   RINGS.OGF     mode 0x12, 640 x 480, 16 colours (SAVEOGF)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <numbers>
#include <vector>

#include "display/vesa_window.h"
#include "formats/ogf.h"
#include "formats/pcx.h"
#include "frontend/runtime.h"
#include "platform/data_area.h"
#include "platform/machine.h"

namespace {

using platform::Machine;
using platform::Regs;

void set_mode(Machine& pc, uint8_t mode) {
  Regs r;
  r.ah = 0x00;
  r.al = mode;
  pc.int10(r);
}

void set_vesa_mode(Machine& pc, uint16_t mode) {
  Regs r;
  r.ax = 0x4F02;
  r.bx = mode;
  pc.int10(r);
}

// Window A takes the writes and window B the reads: both are moved together.
void set_window(Machine& pc, uint16_t position) {
  for (uint8_t window : {0, 1}) display::position_vesa_window(pc, window, position);
}

constexpr int kFirstHue = 16, kHues = 240;

// Black and white in 0 and 15 for the captions, a hue wheel of 6-bit DAC levels in 16-255;
// loaded with INT 10h 1012h.
void load_rainbow(Machine& pc) {
  platform::Scratch block(pc.data(), 768);
  std::span<uint8_t> dac = block.bytes();
  std::fill(dac.begin(), dac.end(), 0);
  std::fill(dac.begin() + 45, dac.begin() + 48, 63);
  for (int i = kFirstHue; i < 256; ++i) {
    const double a = 2 * std::numbers::pi * (i - kFirstHue) / double(kHues);
    for (int c = 0; c < 3; ++c) {
      const double level = 0.5 + 0.5 * std::sin(a + c * 2 * std::numbers::pi / 3);
      dac[size_t(3 * i + c)] = uint8_t(std::lround(level * 63));
    }
  }
  Regs r;
  r.ax = 0x1012;
  r.bx = 0;
  r.cx = 256;
  r.es = block.ptr().seg;
  r.dx = block.ptr().off;
  pc.int10(r);
}

uint8_t hue(double turn) { return uint8_t(kFirstHue + (int(std::floor(turn)) % kHues + kHues) % kHues); }

void caption(Machine& pc, int row, const char* text) { frontend::print_at(pc, row, 1, text); }

void draw_plasma(Machine& pc) {
  set_mode(pc, 0x13);
  load_rainbow(pc);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const double v = std::sin(x / 16.0) + std::sin(y / 8.0) + std::sin((x + y) / 16.0) +
                       std::sin(std::hypot(x - 160.0, y - 100.0) / 8.0);
      pc.memory().write8(0xA000, uint16_t(y * 320 + x), hue(v * 30));
    }
  }
  caption(pc, 23, "MAVROK  320x200, 256 Farben");
}

// Concentric rings in the 16 colours, drawn with the BIOS pixel service (INT 10h 0Ch).
void draw_rings(Machine& pc) {
  set_mode(pc, 0x12);
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      const double d = std::hypot(x - 320.0, (y - 240.0) * 1.0);
      const bool checker = ((x / 40) + (y / 40)) % 2 == 0;
      uint8_t colour = d < 230 ? uint8_t(1 + int(d / 16) % 15) : (checker ? 8 : 0);
      Regs r;
      r.ah = 0x0C;
      r.al = colour;
      r.bh = 0;
      r.cx = uint16_t(x);
      r.dx = uint16_t(y);
      pc.int10(r);
    }
  }
  caption(pc, 28, "MAVROK  640x480, 16 Farben");
}

// A spiral over the hue wheel, written through the 64 KB VESA window at A000.
void draw_spiral(Machine& pc) {
  set_vesa_mode(pc, 0x101);
  load_rainbow(pc);
  int window = -1;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      const double dx = x - 320.0, dy = y - 240.0;
      const double turn = std::atan2(dy, dx) / (2 * std::numbers::pi);
      const uint8_t colour = hue(turn * kHues + std::hypot(dx, dy) / 2);
      const uint32_t offset = uint32_t(y) * 640 + uint32_t(x);
      if (int(offset >> 16) != window) set_window(pc, uint16_t(window = int(offset >> 16)));
      pc.memory().write8(0xA000, uint16_t(offset), colour);
    }
  }
  caption(pc, 28, "MAVROK  VESA 640x480, 256 Farben");
}

// The writers keep to the BIOS modes; the 640 x 480 VESA screen is saved here as a version-5
// PCX file of the same form, read back through the window.
bool save_vesa_pcx(Machine& pc, const std::filesystem::path& path) {
  formats::PcxHeader h;
  h.bits_per_pixel = 8;
  h.xmax.set(639);
  h.ymax.set(479);
  h.horizontal_resolution.set(640);
  h.vertical_resolution.set(480);
  h.planes = 1;
  h.bytes_per_line.set(640);
  h.palette_info.set(1);
  std::vector<uint8_t> file(sizeof h), line(640), encoded(2 * line.size());
  std::memcpy(file.data(), &h, sizeof h);
  int window = -1;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      const uint32_t offset = uint32_t(y) * 640 + uint32_t(x);
      if (int(offset >> 16) != window) set_window(pc, uint16_t(window = int(offset >> 16)));
      line[size_t(x)] = pc.memory().read8(0xA000, uint16_t(offset));
    }
    const size_t n = formats::encode_pcx_line(line, encoded);
    file.insert(file.end(), encoded.begin(), encoded.begin() + std::ptrdiff_t(n));
  }
  platform::Scratch block(pc.data(), 768);
  Regs r;
  r.ax = 0x1017;
  r.bx = 0;
  r.cx = 256;
  r.es = block.ptr().seg;
  r.dx = block.ptr().off;
  pc.int10(r);
  file.push_back(formats::kPcxPaletteMarker);
  for (uint8_t level : block.bytes()) file.push_back(uint8_t(level << 2));
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
  return bool(out);
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path dir = argc > 1 ? argv[1] : "samples";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  platform::MachineOptions options = platform::Machine::options_for(platform::Profile::Svga);
  options.dos_root = std::filesystem::absolute(dir);
  Machine pc(options);

  bool ok = true;
  draw_plasma(pc);
  ok &= frontend::call(pc, formats::SAVEPCX, {std::string("PLASMA.PCX")});
  draw_rings(pc);
  ok &= frontend::call(pc, formats::SAVEOGF, {std::string("RINGS.OGF")});
  draw_spiral(pc);
  ok &= save_vesa_pcx(pc, dir / "SPIRAL.PCX");
  if (!ok) {
    std::cerr << "mavrok-samples: a sample could not be written in " << dir.string() << "\n";
    return 1;
  }
  std::cout << "samples written to " << dir.string() << "\n";
  return 0;
}
