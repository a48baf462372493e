#pragma once
#include <cstdint>
#include <optional>
#include <span>

#include "platform/profile.h"

namespace platform {

// How a BIOS mode keeps its screen in video memory.
enum class ModeKind {
  Text,         // character/attribute words
  CgaGraphics,  // two 8 KB banks at B800 (modes 4, 5, 6)
  Planar,       // four bit planes at A000 (0x0D-0x10, 0x12, VESA 0x102/0x104/0x106)
  Mono2,        // one plane at A000, 2 colours (0x11)
  Linear256,    // chain-4, one byte a pixel (0x13)
  Vesa256,      // banked 256-colour (VESA 0x100, 0x101, 0x103, 0x105, 0x107)
};

// What the video BIOS knows of a mode on one kind of adapter. One row per mode and adapter
// family; the mode set, character output, scan-out tests and the VESA BIOS read the same rows.
struct BiosMode {
  uint16_t number;
  ModeKind kind;
  uint16_t width;           // pixels (text: character columns x cell width)
  uint16_t height;          // lines
  uint8_t columns;          // text columns (BIOS data 0040:004A)
  uint8_t rows;             // text rows
  uint8_t char_height;      // font height used by the BIOS in this mode
  uint16_t segment;         // where the CPU sees the screen
  uint16_t bytes_per_line;  // per plane; text: columns x 2
  uint8_t bits_per_pixel;
};

// The VESA modes of the SVGA BIOS.
constexpr uint16_t kFirstVesaMode = 0x100, kLastVesaMode = 0x107;
constexpr bool is_vesa_number(uint16_t number) { return number >= kFirstVesaMode && number <= kLastVesaMode; }

// In a VESA mode the BIOS mode byte (0040:0049) holds an OEM number above the standard modes, so
// that a program that only asks function 0Fh sees no standard picture mode.
constexpr uint8_t kVesaModeByteBase = 0x60;
constexpr uint8_t vesa_mode_byte(uint16_t vesa_mode) {
  return uint8_t(kVesaModeByteBase + (vesa_mode - kFirstVesaMode));
}
// The VESA mode whose mode byte this is, if it is one.
constexpr std::optional<uint16_t> vesa_mode_of_byte(uint8_t mode_byte) {
  if (mode_byte < kVesaModeByteBase || mode_byte > vesa_mode_byte(kLastVesaMode)) return std::nullopt;
  return uint16_t(kFirstVesaMode + (mode_byte - kVesaModeByteBase));
}

// The modes this adapter family's BIOS sets, or nullptr: a mode set that the hardware cannot do
// leaves the mode as it was. VESA numbers (0x100-0x107) are known only to the SVGA profile and
// only through function 4F02h.
const BiosMode* find_bios_mode(Profile profile, uint16_t number);
std::span<const BiosMode> bios_modes(Profile profile);

}  // namespace platform
