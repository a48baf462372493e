#pragma once
#include <cstdint>
#include <span>

// Code page 437 character patterns: 256 characters, one byte a pixel row, bit 7 the leftmost
// pixel, character n at n * height.
namespace platform::fonts {

std::span<const uint8_t> cp437_8x8();   // 2048 bytes
std::span<const uint8_t> cp437_8x14();  // 3584 bytes
std::span<const uint8_t> cp437_8x16();  // 4096 bytes

}  // namespace platform::fonts
