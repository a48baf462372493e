#include <array>

#include "platform/fonts/fonts.h"

// Placeholder patterns until the font data lands.
namespace platform::fonts {
namespace {
constexpr std::array<uint8_t, 4096> kBlank{};
}
std::span<const uint8_t> cp437_8x8() { return std::span(kBlank).first(2048); }
std::span<const uint8_t> cp437_8x14() { return std::span(kBlank).first(3584); }
std::span<const uint8_t> cp437_8x16() { return std::span(kBlank); }
}  // namespace platform::fonts
