#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/frame.h"

// PNG files of frames. A frame of at most 256 colours (every screen of the modelled PC) is
// written as a palette PNG of 1, 2, 4 or 8 bits a pixel, as few as its colours need; any other
// frame as 8-bit RGB. The pixels read back are always the frame's own.
namespace host {

// The values of the fixed filters are their PNG filter types.
enum class PngFilter { Unfiltered = 0, Sub = 1, Up = 2, Paeth = 4, Adaptive = 5 };

// The defaults were measured on screens of the modelled PC: palette rows compress best
// unfiltered, and deflate level 6 of libdeflate is within a few per cent of the smallest file
// at a fraction of the time of the higher levels.
struct PngTuning {
  int level = 6;  // libdeflate's 1 (fastest) to 12 (smallest)
  PngFilter filter = PngFilter::Unfiltered;
};

// The whole file in memory; empty for a frame without pixels.
std::vector<uint8_t> encode_png(const platform::Frame& frame, PngTuning tuning = {});
bool write_png(const std::filesystem::path& path, const platform::Frame& frame);
std::optional<platform::Frame> read_png(const std::filesystem::path& path);

}  // namespace host
