#pragma once
#include <cstdint>
#include <span>

// The adapters' character ROMs, code page 437: 256 characters, one byte a pixel row, bit 7 the
// leftmost pixel, character n at n * height.
namespace platform::fonts {

std::span<const uint8_t> cp437_8x8();   // 2048 bytes: CGA, and the BIOS's graphics characters
std::span<const uint8_t> cp437_8x14();  // 3584 bytes: EGA
std::span<const uint8_t> cp437_8x16();  // 4096 bytes: VGA
// 3584 bytes: the monochrome display adapter's, whose ninth dot the card makes (the eighth
// repeated for codes C0-DF, else dark).
std::span<const uint8_t> mda_8x14();

}  // namespace platform::fonts
