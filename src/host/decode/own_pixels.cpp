#include "host/decode/own_pixels.h"

namespace host {

bool decodes_own_pixels(formats::FormatId format) {
  return format == formats::FormatId::Pcx || format == formats::FormatId::Img;
}

std::optional<OwnPixels> decode_own_pixels(formats::FormatId format, std::span<const uint8_t> file, std::string* why) {
  switch (format) {
    case formats::FormatId::Pcx: return decode_pcx_pixels(file, why);
    case formats::FormatId::Img: return decode_gem_pixels(file, why);
    default: break;
  }
  *why = "the host does not decode " + std::string(formats::format_row(format).name) + "s";
  return std::nullopt;
}

std::string ends_early_text(int line, int lines) {
  return "the file ends early, in picture line " + std::to_string(line + 1) + " of " + std::to_string(lines);
}

}  // namespace host
