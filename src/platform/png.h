#pragma once
#include <filesystem>
#include <optional>

#include "platform/frame.h"

namespace platform {

// 8-bit RGB PNG files of frames, through libpng.
bool write_png(const std::filesystem::path& path, const Frame& frame);
std::optional<Frame> read_png(const std::filesystem::path& path);

}  // namespace platform
