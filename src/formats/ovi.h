#pragma once
#include <cstdint>
#include <optional>

#include "platform/machine.h"
#include "platform/routine.h"

// OVI: headerless memory images. In the BIOS modes the blocks of a PIC file without their
// headers, with the 768-byte DAC palette before the picture of mode 0x13; in the VESA modes the
// palette and the 256-colour picture bank by bank, or the palette alone in the 16-colour modes.
// The file records neither mode nor length: it shows right in the mode it was saved in.
namespace formats {

// Copies an OVI file (argument 1, a DOS name) into the DAC and video memory of the current mode.
bool RESTOVI(platform::Machine& pc, platform::Args args);
// Saves the current mode's palette and screen as an OVI file.
bool SAVEOVI(platform::Machine& pc, platform::Args args);

// 256 triples red, green, blue of 6-bit DAC levels, stored as the BIOS reports them.
inline constexpr uint16_t kOviPaletteSize = 768;
// Every bank but the last moves 65,535 bytes, the most one DOS transfer takes: the byte at
// window offset 0xFFFF of a full bank is never saved or shown.
inline constexpr uint16_t kOviBankLength = 0xFFFF;

// How a VESA mode's picture lies in an OVI file after the palette: banks 0 to banks - 1, the
// last of last_bank_length bytes. No banks: a 16-colour mode, whose file is the palette alone.
struct VesaImage {
  uint16_t mode;
  uint8_t banks;
  uint16_t last_bank_length;
};
// The layout of a VESA mode 0x100-0x107; nullopt for any other number.
std::optional<VesaImage> find_vesa_image(uint16_t vesa_mode);

}  // namespace formats
