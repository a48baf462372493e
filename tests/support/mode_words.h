#pragma once
#include <array>
#include <string>
#include <vector>

#include "platform/profile.h"

namespace test_support {

inline constexpr std::array kProfiles{platform::Profile::Svga, platform::Profile::Vga, platform::Profile::Ega,
                                      platform::Profile::Cga, platform::Profile::Hercules};

// Every mode word that sets one of the adapter's modes, as the command line names it: the BIOS
// modes, the VESA modes 256 to 262 the program sets, and HG on the Hercules card.
std::vector<std::string> adapter_mode_words(platform::Profile profile);

}  // namespace test_support
