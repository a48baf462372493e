#pragma once
#include <SDL.h>

#include <optional>
#include <string_view>
#include <vector>

#include "host/show/dos_key.h"

// SDL keyboard events as the keys DOS console input delivers. Characters come from text input
// (so that the keyboard layout and Shift decide them); key presses give the keys that are no
// text: Enter, Esc, Backspace, Tab, the cursor block, the function keys, Ctrl and Alt chords.
namespace host::sdl_keys {

// The key of a key press; none when the press is text (text input delivers it) or no DOS key.
std::optional<DosKey> from_key_press(SDL_Keycode key, Uint16 modifiers);

// The characters of a text input event. Text that comes with Ctrl or the left Alt held is
// dropped, as the key press gives those chords.
std::vector<DosKey> from_text(std::string_view utf8, Uint16 modifiers);

// Alt+Enter and F11 switch between window and full screen rather than reaching the program.
bool toggles_full_screen(SDL_Keycode key, Uint16 modifiers);

}  // namespace host::sdl_keys
