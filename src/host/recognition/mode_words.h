#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.h"
#include "platform/profile.h"

// The mode word of the command line against the modes an adapter has.
namespace host {

// A word the program takes for Hercules graphics: it begins with HG, in either case.
bool is_hercules_graphics_word(std::string_view word);

// "0-7, 13-19 and VESA 256-262": the mode words that set a mode on the adapter.
std::string adapter_modes(platform::Profile profile);
// The same words one by one: "0", "1", ... "19", "256", ... "262"; "HG" last on a Hercules card.
std::vector<std::string> adapter_mode_words(platform::Profile profile);

// "4-7 and 13-19" of the words 4, 5, 6, 7, 13 ... 19; words that are no numbers stand alone.
std::string mode_list(const std::vector<std::string>& words);

// Does the word set one of the adapter's modes (a whole number it has, or HG on a Hercules card)?
bool adapter_has_mode(platform::Profile profile, std::string_view word);

// The mode word of the screen the machine shows now: "19", "257", "HG"; nullopt when the BIOS
// data names no mode the command line can ask for.
std::optional<std::string> current_mode_word(platform::Machine& pc, bool hercules_graphics);

// "mode 19 (320 x 200, 256 colours)", "HG (Hercules graphics, 720 x 348, 2 colours)".
std::string mode_text(const std::string& word);

}  // namespace host
