#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/machine.h"

// The palettes: the EGA palette registers and the DAC, loaded and read back through the video
// BIOS.
namespace display {

// 16 triples red, green, blue; each byte carries a level 0-3.
using EgaPalette = std::array<uint8_t, 48>;
inline constexpr size_t kDacPaletteSize = 768;

// The palette register value (rgbRGB) of one triple; the level of each byte as load_ega_palette
// takes it from the whole palette (see there).
uint8_t ega_register_value(uint8_t red_level, uint8_t green_level, uint8_t blue_level);
// Loads palette registers 0-15 (INT 10h AX=1000h). A palette whose bytes are all 0, 4, 8 or 12
// carries its levels in bits 2 and 3; any other palette is read by the nearest of the four levels
// 0x00, 0x55, 0xAA, 0xFF. An EGA in modes 0x0D and 0x0E shows its registers on a 200-line
// monitor: each colour becomes the nearest of that monitor's 16.
void load_ega_palette(platform::Machine& pc, std::span<const uint8_t, 48> palette);
// Palette register 0 black and 1 white, by the same rules; the others keep their values.
void load_black_and_white(platform::Machine& pc);
// INT 10h AX=1012h, BX=0, CX=256, ES:DX=palette768 (DAC levels 0-63).
void load_dac_palette(platform::Machine& pc, platform::FarPtr palette768);
// INT 10h AX=1012h for the first count DAC registers only, from block (count triples); the others
// keep their values. A count of 0 calls nothing.
void load_dac_registers(platform::Machine& pc, platform::FarPtr block, uint16_t count);
// INT 10h AX=101Bh, BX=0, CX=256: every DAC register to its grey value.
void grey_dac(platform::Machine& pc);
// 1A00h display combination, then 1B00h state information into scratch64 (64 bytes).
bool is_vga(platform::Machine& pc, platform::FarPtr scratch64);
// The colours palette registers 0-15 show, as levels x 0x55 (00, 55, AA, FF). A VGA reads the
// registers back; an EGA takes them from the BIOS's dynamic save area, in modes 0x0D and 0x0E as
// the colours of the 200-line monitor; without either the fixed 16-colour table.
EgaPalette read_ega_palette(platform::Machine& pc, platform::FarPtr scratch64);
// INT 10h AX=1017h, BX=0, CX=256, ES:DX=buffer768.
void read_dac_palette(platform::Machine& pc, platform::FarPtr buffer768);

}  // namespace display
