#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/frame.h"

// BMP files whose pixels are run-length coded (BI_RLE8, BI_RLE4: the compressed BMP of the
// Windows 3 era), decoded here: stb_image reads every other BMP but not these.
namespace host {

// Whether the file is a BMP with an information header of 40 bytes or more and RLE8 or RLE4
// compression.
bool is_run_length_bmp(std::span<const uint8_t> bytes);

struct DecodedBmp {
  std::optional<platform::Frame> picture;
  std::string error;
};

// Pixels that the codes leave out (a delta, an early end of line) show palette colour 0; pixels
// outside the picture are left out. A code past the file's end or a palette index past the
// palette is damage: the picture is refused.
DecodedBmp decode_run_length_bmp(std::span<const uint8_t> bytes);

}  // namespace host
