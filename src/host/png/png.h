#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <variant>
#include <vector>

#include "host/common/whole_file.h"
#include "platform/frame.h"

// PNG files of frames. A frame of at most 256 colours (every screen of the modelled PC) is
// written as a palette PNG of 1, 2, 4 or 8 bits a pixel, as few as its colours need; any other
// frame as 8-bit RGB. The pixels read back are always the frame's own.
namespace host {

// The values of the fixed filters are their PNG filter types.
enum class PngFilter { Unfiltered = 0, Sub = 1, Up = 2, Paeth = 4, Adaptive = 5 };

// The defaults were measured on screens of the modelled PC (bench/README.md): palette lines
// compress best unfiltered, and level 5 of libdeflate gives files within about a per cent of
// zlib's level 6 (netpbm's) in a fifth of netpbm's time; level 6 is some 20 % slower for
// another per cent, the higher levels several times slower. Frames of more colours take the
// filter that looks cheapest line by line.
struct PngTuning {
  int level = 5;                    // libdeflate's 1 (fastest) to 12 (smallest)
  std::optional<PngFilter> filter;  // empty: unfiltered for a palette, adaptive for RGB
};

// The whole file in memory; empty for a frame without pixels. Given the frame to keep (a
// temporary, or std::move), the encoder lets its pixels go once they are indexed, so that a
// screen's RGB frame and its compressed file are never held together.
std::vector<uint8_t> encode_png(const platform::Frame& frame, PngTuning tuning = {});
std::vector<uint8_t> encode_png(platform::Frame&& frame, PngTuning tuning = {});
// Written whole or not at all (see write_whole_file).
bool write_png(const std::filesystem::path& path, const platform::Frame& frame,
               WhenPresent present = WhenPresent::Replace);
bool write_png(const std::filesystem::path& path, platform::Frame&& frame, WhenPresent present = WhenPresent::Replace);
// A screen kept as colour numbers: the same file as its frame's.
std::vector<uint8_t> encode_png(const platform::PaletteFrame& frame, PngTuning tuning = {});
std::vector<uint8_t> encode_png(platform::PaletteFrame&& frame, PngTuning tuning = {});
bool write_png(const std::filesystem::path& path, platform::PaletteFrame&& frame,
               WhenPresent present = WhenPresent::Replace);
// A screen as an adapter gives it: colour numbers where it keeps them so, else its frame.
using Screen = std::variant<platform::Frame, platform::PaletteFrame>;
bool write_png(const std::filesystem::path& path, Screen&& screen, WhenPresent present = WhenPresent::Replace);

std::optional<platform::Frame> read_png(const std::filesystem::path& path);

}  // namespace host
