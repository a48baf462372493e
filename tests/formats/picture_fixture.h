#pragma once
// A modelled PC over a fresh temporary directory, with the helpers the PCX and OGF tests share:
// files in and out, mode sets, screens filled with distinct values, palettes read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "display/graphics_registers.h"
#include "display/line_buffer.h"
#include "display/mode_detection.h"
#include "display/mode_table.h"
#include "display/modes.h"
#include "display/palettes.h"
#include "display/scanlines.h"
#include "display/vesa_window.h"
#include "platform/dos/calls.h"
#include "platform/dos/dos.h"
#include "platform/machine.h"
#include "platform/routine.h"

namespace formats::testing {

using Bytes = std::vector<uint8_t>;
using Routine = bool (*)(platform::Machine&, platform::Args);

class PictureTest : public ::testing::Test {
 protected:
  void SetUp() override { boot(platform::Profile::Svga); }
  void TearDown() override {
    pc_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  void boot(platform::Profile profile) {
    pc_.reset();
    if (dir_.empty()) {
      const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
      dir_ = std::filesystem::temp_directory_path() /
             ("mavrok-formats-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
      std::filesystem::remove_all(dir_);
      std::filesystem::create_directories(dir_);
    }
    platform::MachineOptions o = platform::Machine::options_for(profile);
    o.dos_root = dir_;
    pc_ = std::make_unique<platform::Machine>(o);
  }
  platform::Machine& pc() { return *pc_; }

  // A BIOS mode (function 00h), a VESA mode (4F02h) or, for 0x07 on a Hercules card, graphics.
  void set_mode(uint16_t mode) {
    platform::Regs r;
    if (mode >= 0x100) {
      r.ax = 0x4F02;
      r.bx = mode;
    } else if (mode == 0x07 && pc().profile() == platform::Profile::Hercules) {
      display::GRAPHMODE(pc(), {});
      return;
    } else {
      r.ax = mode;
    }
    pc().int10(r);
  }

  void write_file(const std::string& name, const Bytes& bytes) {
    std::ofstream out(dir_ / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  Bytes read_file(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  bool exists(const std::string& name) const { return std::filesystem::exists(dir_ / name); }
  const std::filesystem::path& dir() const { return dir_; }

  bool call(Routine routine, const std::string& name) {
    const platform::Value arg{name};
    return routine(pc(), platform::Args(&arg, 1));
  }

  const display::ModeGeometry& geometry() {
    const auto mode = display::detect_display_mode(pc());
    EXPECT_TRUE(mode.has_value());
    return *display::mode_geometry(mode.value_or(0x13));
  }
  // The whole screen line y as the writers read it back (VESA: straight from the banks).
  Bytes screen_line(int32_t y) {
    const display::ModeGeometry& g = geometry();
    if (g.layout == display::MemoryLayout::VesaBanked) {
      Bytes line(g.bytes_per_line);
      for (size_t x = 0; x < line.size(); ++x) line[x] = vesa_byte(uint32_t(y) * g.bytes_per_line + uint32_t(x));
      return line;
    }
    display::LineBuffer buffer(pc());
    const size_t n = display::read_scanline(pc(), g, y, buffer.bytes());
    return Bytes(buffer.bytes().begin(), buffer.bytes().begin() + std::ptrdiff_t(n));
  }
  std::vector<Bytes> screen() {
    std::vector<Bytes> lines;
    for (int32_t y = 0; y < geometry().lines; ++y) lines.push_back(screen_line(y));
    return lines;
  }
  // Puts a whole screen line (the writers' unit: planes one after another) on the screen.
  void put_line(int32_t y, const Bytes& line) {
    const display::ModeGeometry& g = geometry();
    display::ScreenPlacement p{0, 0, g.bytes_per_line, g.lines};
    display::VesaWindowState window;
    display::write_scanline(pc(), g, line, g.bytes_per_line, p, y, window);
    display::reset_graphics_controller(pc());
  }
  // Every screen line filled with bytes from a seeded generator, with runs of equal bytes mixed in.
  void fill_screen(uint32_t seed) {
    std::mt19937 random(seed);
    const display::ModeGeometry& g = geometry();
    const size_t unit = size_t(g.bytes_per_line) * (g.layout == display::MemoryLayout::Planar ? 4 : 1);
    for (int32_t y = 0; y < g.lines; ++y) {
      Bytes line(unit);
      for (size_t x = 0; x < unit;) {
        const uint8_t v = uint8_t(random());
        const size_t run = random() % 4 == 0 ? 1 + random() % 90 : 1;
        for (size_t k = 0; k < run && x < unit; ++k) line[x++] = v;
      }
      put_line(y, line);
    }
  }
  // Every screen line a little changed from the one above: a screen that packs small, as a GX
  // file holds it in every mode.
  void calm_screen(uint32_t seed) {
    std::mt19937 random(seed);
    const display::ModeGeometry& g = geometry();
    Bytes line(size_t(g.bytes_per_line) * (g.layout == display::MemoryLayout::Planar ? 4 : 1));
    for (int32_t y = 0; y < g.lines; ++y) {
      line[random() % line.size()] = uint8_t(random());
      put_line(y, line);
    }
  }
  // Reads come through window B on the modelled SVGA.
  uint8_t vesa_byte(uint32_t linear) {
    platform::Regs r;
    r.ax = 0x4F05;
    r.bx = 0x0001;
    r.dx = uint16_t(linear >> 16);
    pc().int10(r);
    return pc().memory().read8(0xA000, uint16_t(linear));
  }

  Bytes dac() {
    platform::Scratch block(pc().data(), 768);
    std::fill(block.bytes().begin(), block.bytes().end(), uint8_t{0});
    display::read_dac_palette(pc(), block.ptr());
    return Bytes(block.bytes().begin(), block.bytes().end());
  }
  void set_dac(const Bytes& levels) {
    platform::Scratch block(pc().data(), 768);
    std::copy(levels.begin(), levels.end(), block.bytes().begin());
    display::load_dac_palette(pc(), block.ptr());
  }
  uint8_t palette_register(uint8_t i) {
    platform::Regs r;
    r.ax = 0x1007;
    r.bl = i;
    pc().int10(r);
    return r.bh;
  }
  std::array<uint8_t, 16> palette_registers() {
    std::array<uint8_t, 16> values{};
    for (uint8_t i = 0; i < 16; ++i) values[i] = palette_register(i);
    return values;
  }
  void set_palette_register(uint8_t i, uint8_t value) {
    platform::Regs r;
    r.ax = 0x1000;
    r.bl = i;
    r.bh = value;
    pc().int10(r);
  }
  // The largest block DOS would give now: a leak of the input buffer shows here.
  uint16_t largest_free_block() {
    uint16_t largest = 0;
    platform::dos::allocate(pc(), 0xFFFF, &largest);
    return largest;
  }

 private:
  std::filesystem::path dir_;
  std::unique_ptr<platform::Machine> pc_;
};

inline void put16(Bytes& b, size_t at, uint16_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
inline uint16_t get16(const Bytes& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }
inline Bytes concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
// Up to count bytes from position from (fewer at the end of b).
inline Bytes slice(const Bytes& b, size_t from, size_t count) {
  from = std::min(from, b.size());
  count = std::min(count, b.size() - from);
  return Bytes(b.begin() + std::ptrdiff_t(from), b.begin() + std::ptrdiff_t(from + count));
}
inline Bytes repeat(const Bytes& unit, size_t times) {
  Bytes out;
  for (size_t i = 0; i < times; ++i) out.insert(out.end(), unit.begin(), unit.end());
  return out;
}

}  // namespace formats::testing
