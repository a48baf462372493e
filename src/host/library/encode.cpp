/*
 * Turns a Picture into PNG bytes by way of the host's screen type; an exception gives an empty
 * vector.
 */
#include "host/library/convert.h"

namespace mavrok {

std::vector<uint8_t> encode_png(const Picture& picture) {
  try {
    return std::visit([](auto&& screen) { return host::encode_png(std::move(screen)); }, detail::screen_of(picture));
  } catch (const std::exception&) { return {}; }
}

// Hands the caller's pixels on without a copy when their count fits the picture's size.
std::vector<uint8_t> encode_png(Picture&& picture) {
  try {
    return std::visit([](auto&& screen) { return host::encode_png(std::move(screen)); },
                      detail::screen_of(std::move(picture)));
  } catch (const std::exception&) { return {}; }
}

}  // namespace mavrok
