#pragma once
#include <algorithm>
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
// The bank length of the files the writer saves: every byte of each 64 KB bank, moved as two DOS
// transfers (65,535 bytes, then the byte at window offset 0xFFFF).
inline constexpr uint32_t kOviFullBankLength = 0x10000;
// Files of the older layout keep 65,535 bytes of a bank, the most one DOS transfer takes: the
// byte at window offset 0xFFFF of each full bank is not in the file, and showing the file leaves
// it as the screen held it. The reader tells the layouts apart by the file's size.
inline constexpr uint32_t kOviShortBankLength = 0xFFFF;

// How a VESA mode's picture lies in an OVI file after the palette: picture_bytes in banks of 64 KB
// from bank 0, each bank cut to the layout's bank length. No picture bytes: a 16-colour mode,
// whose file is the palette alone.
struct VesaImage {
  uint16_t mode;
  uint32_t picture_bytes;

  uint16_t banks() const { return uint16_t((picture_bytes + 0xFFFF) / 0x10000); }
  // The bytes of bank b in a file of the given bank length.
  uint32_t bank_bytes(uint16_t bank, uint32_t bank_length) const {
    return std::min<uint32_t>(bank_length, picture_bytes - uint32_t(bank) * 0x10000);
  }
  // The size of a whole file of the given bank length, palette included.
  uint32_t file_bytes(uint32_t bank_length) const;
};
// The layout of a VESA mode 0x100-0x107; nullopt for any other number.
std::optional<VesaImage> find_vesa_image(uint16_t vesa_mode);

}  // namespace formats
