#pragma once
#include <optional>
#include <string_view>

namespace platform {

// The modelled display hardware. Each has a row in the adapter table (adapter_table.h), in this
// order, which also holds the names below.
enum class Profile { Svga, Vga, Ega, Cga, Hercules };

std::optional<Profile> parse_profile(std::string_view name);
std::string_view profile_name(Profile p);

}  // namespace platform
