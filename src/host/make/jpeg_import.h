#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/frame.h"

// JPEG pictures decoded by libjpeg-turbo, for the picture maker.
namespace host {

struct DecodedJpeg {
  std::optional<platform::Frame> picture;
  std::string error;  // why there is none: the library's own words
  bool cmyk = false;  // printing inks (CMYK or YCCK): refused, their colours need a profile
};

// A picture larger than max_pixels, or of more than a few hundred scans, is not decoded.
DecodedJpeg decode_jpeg(std::span<const uint8_t> bytes, uint64_t max_pixels);

}  // namespace host
