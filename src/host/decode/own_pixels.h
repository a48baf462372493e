#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "formats/format_table.h"
#include "host/png/png.h"

// A picture file's own pixels, decoded on the host side, for the pictures that no mode of the
// modelled PC shows whole (24-bit colour, larger than every screen, lines no screen has). Beside
// the DOS program's readers, which stay as they are; the peers' decoding is the measure.
namespace host {

// Host-side decoding takes at most this many pixels a picture: a header that claims more is
// refused before any memory is taken for it.
inline constexpr uint64_t kMostOwnPixels = 100'000'000;

struct OwnPixels {
  Screen screen;           // colour numbers with their colours, or RGB
  std::string incomplete;  // why only a part could be decoded ("the file ends early, ..."); "" when whole
};

// Whether the host decodes pictures of this format at all.
bool decodes_own_pixels(formats::FormatId format);

// The file's pixels, its lines from the top, each from its first pixel; nullopt with the reason
// in *why for a form the host does not decode or a header that claims too many pixels.
std::optional<OwnPixels> decode_own_pixels(formats::FormatId format, std::span<const uint8_t> file, std::string* why);

std::optional<OwnPixels> decode_pcx_pixels(std::span<const uint8_t> file, std::string* why);
std::optional<OwnPixels> decode_ogf_pixels(std::span<const uint8_t> file, std::string* why);
std::optional<OwnPixels> decode_gem_pixels(std::span<const uint8_t> file, std::string* why);

// The colour number of pixel x of a decoded PCX or OGF line of plane_bytes a plane: one bit in
// each of up to 4 planes (plane 0 the lowest bit), or 2, 4 or 8 bits packed in one plane.
uint8_t colour_number(std::span<const uint8_t> line, size_t plane_bytes, int bits, int planes, int x);

// The size and form a PCX or OGF header gives its lines.
struct LineForm {
  int64_t width = 0, height = 0;
  int bits = 0, planes = 1;
  size_t plane_bytes = 0;  // bytes a line of each plane
};

// The form of the lines a PCX or OGF header gives (both name their fields alike).
template <class Header>
LineForm line_form_of(const Header& h) {
  return {.width = int64_t(h.xmax.get()) - h.xmin.get() + 1,
          .height = int64_t(h.ymax.get()) - h.ymin.get() + 1,
          .bits = h.bits_per_pixel,
          .planes = h.planes > 1 ? int(h.planes) : 1,
          .plane_bytes = h.bytes_per_line.get()};
}

// Why the host does not decode lines of that form (its size none, a form it does not know,
// more pixels than it decodes, lines too short for the width), or "" when it does.
std::string line_form_refusal(std::string_view format, const LineForm& form, bool form_known);

// "the file ends early, in picture line 51 of 200" (line 0-based).
std::string ends_early_text(int line, int lines);

}  // namespace host
