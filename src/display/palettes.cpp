#include "display/palettes.h"

#include <algorithm>
#include <optional>

#include "display/bios_calls.h"
#include "display/mode_detection.h"
#include "platform/bios/bios_data.h"
#include "platform/data_area.h"
#include "platform/regs.h"

namespace display {
namespace {

using platform::FarPtr;
using platform::Machine;
using platform::Regs;

// The fixed 16 colours of an adapter without VGA: the CGA/EGA colours, brown included.
constexpr EgaPalette kFixedPalette = {
    0x00, 0x00, 0x00, 0x00, 0x00, 0xAA, 0x00, 0xAA, 0x00, 0x00, 0xAA, 0xAA, 0xAA, 0x00, 0x00, 0xAA,
    0x00, 0xAA, 0xAA, 0x55, 0x00, 0xAA, 0xAA, 0xAA, 0x55, 0x55, 0x55, 0x00, 0x00, 0xFF, 0x00, 0xFF,
    0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF,
};

// A palette in the 0/4/8/12 form, as the palette registers were read back in older files.
bool has_register_levels(std::span<const uint8_t, 48> palette) {
  return std::all_of(palette.begin(), palette.end(), [](uint8_t b) { return b == 0 || b == 4 || b == 8 || b == 12; });
}

// Video BIOS function ax (1012h load, 1017h read back) over the first count DAC registers at
// block.
void move_dac_block(Machine& pc, uint16_t ax, FarPtr block, uint16_t count = 256) {
  Regs r;
  r.ax = ax;
  r.bx = 0;
  r.cx = count;
  r.es = block.seg;
  r.dx = block.off;
  pc.int10(r);
}

// A palette register value rgbRGB as the colour it shows on the 350-line monitor: each gun at
// level 2 x high + low, stored as level x 0x55.
void store_register_levels(EgaPalette& palette, uint8_t i, uint8_t v) {
  palette[3 * i] = uint8_t((((v >> 5) & 1) + 2 * ((v >> 2) & 1)) * 0x55);
  palette[3 * i + 1] = uint8_t((((v >> 4) & 1) + 2 * ((v >> 1) & 1)) * 0x55);
  palette[3 * i + 2] = uint8_t((((v >> 3) & 1) + 2 * (v & 1)) * 0x55);
}

// On the 200-line monitor of modes 0x0D and 0x0E a register value shows one of the 16 CGA
// colours (bit 4 the intensity, bits 0-2 blue, green and red); answers the value that shows that
// colour on the 350-line monitor.
uint8_t colour_value_of_200_lines(uint8_t v) {
  constexpr uint8_t kLook350[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                    0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
  return kLook350[(v & 7) | ((v >> 1) & 8)];
}

// The 16 palette register values of the BIOS's dynamic save area (the video save pointer table's
// second entry), or nullopt for a BIOS that keeps none.
std::optional<std::array<uint8_t, 16>> saved_palette_registers(Machine& pc) {
  namespace bd = platform::bios_data;
  const FarPtr table = pc.memory().read_far(bd::kSegment, bd::kSavePointer);
  if (table.is_null()) return std::nullopt;
  const FarPtr area = pc.memory().read_far(table.seg, uint16_t(table.off + 4));
  if (area.is_null()) return std::nullopt;
  std::array<uint8_t, 16> registers{};
  pc.memory().read(area.seg, area.off, registers);
  return registers;
}

// The 16 colours of the 200-line monitor as levels 0-3 of red, green and blue (brown: the monitor
// halves its green).
constexpr std::array<std::array<uint8_t, 3>, 16> kColoursOf200Lines = {{{0, 0, 0},
                                                                        {0, 0, 2},
                                                                        {0, 2, 0},
                                                                        {0, 2, 2},
                                                                        {2, 0, 0},
                                                                        {2, 0, 2},
                                                                        {2, 1, 0},
                                                                        {2, 2, 2},
                                                                        {1, 1, 1},
                                                                        {1, 1, 3},
                                                                        {1, 3, 1},
                                                                        {1, 3, 3},
                                                                        {3, 1, 1},
                                                                        {3, 1, 3},
                                                                        {3, 3, 1},
                                                                        {3, 3, 3}}};

// The register value that shows the nearest of those colours (the first of equally near ones):
// bit 4 the intensity, bits 0-2 blue, green and red.
uint8_t value_of_200_lines(uint8_t r, uint8_t g, uint8_t b) {
  int best = 0, best_distance = 1 << 30;
  for (int c = 0; c < 16; ++c) {
    const auto& colour = kColoursOf200Lines[size_t(c)];
    const int dr = colour[0] - r, dg = colour[1] - g, db = colour[2] - b;
    const int distance = dr * dr + dg * dg + db * db;
    if (distance < best_distance) best = c, best_distance = distance;
  }
  return uint8_t((best & 7) | ((best & 8) << 1));
}

// An EGA in mode 0x0D or 0x0E drives a 200-line monitor, which reads the register values its own
// way; a VGA's DAC shows every mode's values alike.
bool on_monitor_of_200_lines(Machine& pc) {
  const uint8_t mode = bios_video_mode(pc);
  if (mode != 0x0D && mode != 0x0E) return false;
  platform::Scratch scratch(pc.data(), 64);
  return !is_vga(pc, scratch.ptr());
}

uint8_t register_value_on(bool monitor_200, uint8_t r, uint8_t g, uint8_t b) {
  return monitor_200 ? value_of_200_lines(r, g, b) : ega_register_value(r, g, b);
}

}  // namespace

uint8_t ega_register_value(uint8_t r, uint8_t g, uint8_t b) {
  return uint8_t(((r & 2) << 1) | ((r & 1) << 5) | (g & 2) | ((g & 1) << 4) | ((b & 2) >> 1) | ((b & 1) << 3));
}

void load_ega_palette(Machine& pc, std::span<const uint8_t, 48> palette) {
  const bool register_levels = has_register_levels(palette);
  auto level = [&](uint8_t byte) {
    return register_levels ? uint8_t((byte >> 2) & 3) : uint8_t((byte * 3 + 127) / 255);
  };
  const bool monitor_200 = on_monitor_of_200_lines(pc);
  for (int i = 0; i < 16; ++i) {
    const uint8_t value =
        register_value_on(monitor_200, level(palette[3 * i]), level(palette[3 * i + 1]), level(palette[3 * i + 2]));
    bios::set_palette_register(pc, uint8_t(i), value);
  }
}

void load_black_and_white(Machine& pc) {
  const bool monitor_200 = on_monitor_of_200_lines(pc);
  bios::set_palette_register(pc, 0, register_value_on(monitor_200, 0, 0, 0));
  bios::set_palette_register(pc, 1, register_value_on(monitor_200, 3, 3, 3));
}

void load_dac_palette(Machine& pc, FarPtr palette768) { move_dac_block(pc, 0x1012, palette768); }

void load_dac_registers(Machine& pc, FarPtr block, uint16_t count) {
  if (count > 0) move_dac_block(pc, 0x1012, block, count);
}

void grey_dac(Machine& pc) {
  Regs r;
  r.ax = 0x101B;
  r.bx = 0;
  r.cx = 256;
  pc.int10(r);
}

bool is_vga(Machine& pc, FarPtr scratch64) {
  Regs r;
  r.ax = 0x1A00;
  pc.int10(r);
  if (r.al != 0x1A || r.bx == 0) return false;
  Regs s;
  s.ax = 0x1B00;
  s.bx = 0;
  s.es = scratch64.seg;
  s.di = scratch64.off;
  pc.int10(s);
  return s.al == 0x1B;
}

EgaPalette read_ega_palette(Machine& pc, FarPtr scratch64) {
  if (is_vga(pc, scratch64)) {
    EgaPalette palette{};
    for (uint8_t i = 0; i < 16; ++i) {
      Regs r;
      r.ax = 0x1007;
      r.bl = i;
      pc.int10(r);
      store_register_levels(palette, i, r.bh);
    }
    return palette;
  }
  // The EGA's palette registers cannot be read; what the BIOS set them to it noted in its save
  // area.
  const std::optional<std::array<uint8_t, 16>> saved = saved_palette_registers(pc);
  if (!saved) return kFixedPalette;
  const uint8_t mode = bios_video_mode(pc);
  const bool monitor_200 = mode == 0x0D || mode == 0x0E;
  EgaPalette palette{};
  for (uint8_t i = 0; i < 16; ++i) {
    const uint8_t v = (*saved)[i];
    store_register_levels(palette, i, monitor_200 ? colour_value_of_200_lines(v) : v);
  }
  return palette;
}

void read_dac_palette(Machine& pc, FarPtr buffer768) { move_dac_block(pc, 0x1017, buffer768); }

}  // namespace display
