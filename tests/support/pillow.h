#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

// Pillow, from Debian's python3, as the peer that tests compare decoded pixels with.
namespace test_support {

// Whether Debian's python3 has Pillow.
bool have_pillow();

// Pillow's pixels of a file as RGB bytes, row by row; nullopt when Pillow is missing or cannot
// read the file.
std::optional<std::vector<uint8_t>> pillow_rgb(const std::filesystem::path& file);

}  // namespace test_support
