/*
 * Converts between profiles and their names by searching one table in either direction.
 */
#include "platform/profile.h"

#include <array>
#include <utility>

namespace platform {

namespace {
constexpr std::array<std::pair<Profile, std::string_view>, 5> kNames{{{Profile::Svga, "svga"},
                                                                      {Profile::Vga, "vga"},
                                                                      {Profile::Ega, "ega"},
                                                                      {Profile::Cga, "cga"},
                                                                      {Profile::Hercules, "hercules"}}};
}

// The match is exact, including case: "vga" is found, "VGA" and an empty text are not.
std::optional<Profile> parse_profile(std::string_view name) {
  for (auto& [p, n] : kNames) {
    if (n == name) return p;
  }
  return std::nullopt;
}

std::string_view profile_name(Profile p) {
  for (auto& [q, n] : kNames) {
    if (q == p) return n;
  }
  // Not a name in the table, so parse_profile does not accept it back.
  return "?";
}

}  // namespace platform
