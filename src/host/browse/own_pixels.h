#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "mavrok/mavrok.hpp"

// A picture that no mode of the modelled PC shows whole (a 24-bit or packed 4-bit PCX, a
// picture larger than every screen of its form, a GEM IMG of several planes or a line no screen
// has), decoded on the host side from the file's own pixels rather than shown cut or garbled.
namespace host::browse {

// Host-side decoding takes at most this many pixels; a header that claims more is refused
// before any memory is taken for it.
inline constexpr uint64_t kMostOwnPixels = 100'000'000;

// The picture of a PCX, OGF or GEM IMG file's bytes at square pixels (its screen and monitor
// sizes are its own), with a palette where it has one; an error for another format or a header
// that claims too much. A file that ends before its picture does gives the lines it holds, the
// rest black, and says so in the picture's warning.
mavrok::Result<mavrok::Picture> decode_own_pixels(std::span<const uint8_t> file);

}  // namespace host::browse
