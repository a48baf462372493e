/*
 * Picks the decoder for a file's format and holds the steps the PCX and OGF decoders share. They
 * pass a header's form through line_form_refusal before taking memory, then unpack palette pixels
 * with colour_number. That function checks no bounds, so it relies on the earlier refusal of short
 * lines.
 */
#include "host/decode/own_pixels.h"

namespace host {

// Keep this list equal to the cases in decode_own_pixels.
bool decodes_own_pixels(formats::FormatId format) {
  return format == formats::FormatId::Pcx || format == formats::FormatId::Ogf || format == formats::FormatId::Img;
}

std::optional<OwnPixels> decode_own_pixels(formats::FormatId format, std::span<const uint8_t> file, std::string* why) {
  switch (format) {
    case formats::FormatId::Pcx: return decode_pcx_pixels(file, why);
    case formats::FormatId::Ogf: return decode_ogf_pixels(file, why);
    case formats::FormatId::Img: return decode_gem_pixels(file, why);
    default: break;
  }
  *why = "the host does not decode " + std::string(formats::format_row(format).name) + "s";
  return std::nullopt;
}

uint8_t colour_number(std::span<const uint8_t> line, size_t plane_bytes, int bits, int planes, int x) {
  if (bits == 8) return line[size_t(x)];
  if (bits == 1) {
    uint8_t v = 0;
    for (int p = 0; p < planes; ++p) {
      const uint8_t byte = line[size_t(p) * plane_bytes + size_t(x) / 8];
      v = uint8_t(v | (((byte >> (7 - x % 8)) & 1) << p));
    }
    return v;
  }
  const int per_byte = 8 / bits;
  const uint8_t byte = line[size_t(x / per_byte)];
  // The leftmost pixel sits in the highest bits: with 2 bits, x = 5 is in byte 1 at shift 8 - 2 *
  // 2 = 4.
  const int shift = 8 - bits * (x % per_byte + 1);
  return uint8_t((byte >> shift) & ((1 << bits) - 1));
}

std::string line_form_refusal(std::string_view format, const LineForm& f, bool form_known) {
  if (f.width <= 0 || f.height <= 0) return "a damaged header";
  if (!form_known) {
    return "the host decodes no " + std::string(format) + " of " + std::to_string(f.bits) + " bits x " +
           std::to_string(f.planes) + " planes";
  }
  if (uint64_t(f.width) * uint64_t(f.height) > kMostOwnPixels) {
    return "the header claims " + std::to_string(f.width) + " x " + std::to_string(f.height) +
           " pixels, more than the host decodes";
  }
  // Planes don't count here, as each holds bits for the whole width: 320 pixels of 2 bits need 80
  // bytes, and 79 give 632 bits, under 640.
  if (f.plane_bytes * 8 < uint64_t(f.width) * uint64_t(f.bits)) {
    return "a damaged header: lines of " + std::to_string(f.plane_bytes) + " bytes hold fewer than " +
           std::to_string(f.width) + " pixels";
  }
  return "";
}

std::string ends_early_text(int line, int lines) {
  return "the file ends early, in picture line " + std::to_string(line + 1) + " of " + std::to_string(lines);
}

}  // namespace host
