#pragma once
#include <array>
#include <cstdint>

#include "platform/machine.h"
#include "platform/routine.h"

// PIC: BSAVE memory images of video memory. One 7-byte header and the screen block of the
// current mode, or in the four-plane EGA/VGA modes a header and a block for each plane. The file
// records neither mode nor palette: it shows right in the mode it was saved in.
namespace formats {

// Copies a PIC file (argument 1, a DOS name) into video memory, by the current mode's block.
bool RESTPIC(platform::Machine& pc, platform::Args args);
// Saves the current mode's screen block(s) as a PIC file.
bool SAVEPIC(platform::Machine& pc, platform::Args args);

// The BSAVE header: identifier 0xFD, segment, offset 0, length, words little-endian. The
// length field always says 0x4000 (a CGA screen), whatever follows; the writer puts the
// block's segment in (0xB800 in the headers of the four planes).
inline constexpr std::array<uint8_t, 7> kPicHeaderTemplate{0xFD, 0x00, 0xB8, 0x00, 0x00, 0x00, 0x40};
inline constexpr uint8_t kPicIdentifier = 0xFD;

}  // namespace formats
