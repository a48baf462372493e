#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "platform/adapters/adapter.h"
#include "platform/bios/bios_modes.h"
#include "platform/ports.h"
#include "platform/profile.h"

namespace platform {

// How much of the video BIOS the adapter's ROM brings.
enum class BiosLevel : uint8_t {
  Plain,  // the system BIOS's own services (CGA, monochrome cards)
  Ega,    // palette registers, fonts, functions 11h and 12h, the save pointer table
  Vga,    // also the DAC, readable registers, functions 1Ah and 1Bh
};

// Everything that differs from one modelled adapter to the next, in one row. The BIOS reads it
// when a machine starts and at each call, never per pixel or memory access: those belong to the
// adapter object the row makes.
struct AdapterRow {
  Profile profile;
  std::string_view name;  // the name the host's options use
  std::unique_ptr<Adapter> (*make)();
  BiosLevel bios;
  std::span<const BiosMode> modes;  // what function 00h sets
  // The mode's registers through the port bus: the BIOS parameter tables (mode_programming.h).
  void (*load_mode_registers)(PortBus& ports, const BiosMode& mode);
  std::span<const BiosMode> vesa_modes = {};  // what function 4F02h sets; none: no VESA BIOS
  // A colour card in 80 x 25 text unless the row says otherwise.
  uint8_t start_mode = 0x03;         // what power-on sets
  uint16_t equipment_video = 0x20;   // the equipment word's bits 4-5: 0x20 colour 80 x 25, 0x30 monochrome
  uint32_t text_memory = 0x8000;     // bytes of text screen from the text modes' segment
  uint8_t pages = 8;                 // display pages the BIOS keeps at most
  // The CGA's colour select register (0x3D9), which the BIOS sets beside its data area.
  bool cga_colour_select = false;
  // Modes 0x0D and 0x0E drive a CGA-type 200-line monitor: their palette values are RGBI.
  bool rgbi_200_line_planar = false;
  // 720 x 348 graphics that a program sets through the card's own registers (no BIOS mode).
  bool hercules_graphics = false;

  bool ega_bios() const { return bios >= BiosLevel::Ega; }
  bool vga_bios() const { return bios >= BiosLevel::Vga; }
  bool has_dac() const { return vga_bios(); }
  bool has_vesa() const { return !vesa_modes.empty(); }
};

// One row a Profile, in the enumeration's order.
std::span<const AdapterRow> adapter_table();
const AdapterRow& adapter_row(Profile profile);

}  // namespace platform
