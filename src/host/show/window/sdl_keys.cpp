/*
 * Maps SDL key presses and text input to DOS keys without keeping any state. from_key_press()
 * tries the fixed keys first, then chords, and gives nothing for plain characters; from_text()
 * delivers those. Both ask the same chord tests, so what one takes as a Ctrl or Alt chord the
 * other leaves out.
 */
#include "host/show/window/sdl_keys.h"

#include "host/show/cp437.h"

namespace host::sdl_keys {
namespace {

namespace scan = platform::scan;

// True when at least one bit of the mask is set, so KMOD_CTRL matches either Ctrl key.
bool held(Uint16 modifiers, Uint16 mask) { return (modifiers & mask) != 0; }
// AltGr arrives as Mode or right Alt (with Ctrl on some systems); it types characters.
bool alt_gr(Uint16 modifiers) { return held(modifiers, KMOD_MODE | KMOD_RALT); }
// Where AltGr comes as Ctrl with right Alt, this stays false and the character typed with it gets
// through as text.
bool ctrl_chord(Uint16 modifiers) { return held(modifiers, KMOD_CTRL) && !alt_gr(modifiers); }
// With Ctrl and left Alt both down, the Ctrl chord wins.
bool alt_chord(Uint16 modifiers) { return held(modifiers, KMOD_LALT) && !held(modifiers, KMOD_CTRL); }

// Modifiers are not looked at: Ctrl+Left is the same key as Left.
std::optional<DosKey> cursor_block(SDL_Keycode key) {
  switch (key) {
    case SDLK_HOME: return DosKey::scan(scan::kHome);
    case SDLK_END: return DosKey::scan(scan::kEnd);
    case SDLK_PAGEUP: return DosKey::scan(scan::kPgUp);
    case SDLK_PAGEDOWN: return DosKey::scan(scan::kPgDn);
    case SDLK_UP: return DosKey::scan(scan::kUp);
    case SDLK_DOWN: return DosKey::scan(scan::kDown);
    case SDLK_LEFT: return DosKey::scan(scan::kLeft);
    case SDLK_RIGHT: return DosKey::scan(scan::kRight);
    case SDLK_INSERT: return DosKey::scan(scan::kInsert);
    case SDLK_DELETE: return DosKey::scan(scan::kDelete);
    default: return std::nullopt;
  }
}

// Without Num Lock the keypad is a second cursor block.
std::optional<DosKey> keypad_cursor(SDL_Keycode key) {
  switch (key) {
    case SDLK_KP_7: return DosKey::scan(scan::kHome);
    case SDLK_KP_8: return DosKey::scan(scan::kUp);
    case SDLK_KP_9: return DosKey::scan(scan::kPgUp);
    case SDLK_KP_4: return DosKey::scan(scan::kLeft);
    case SDLK_KP_6: return DosKey::scan(scan::kRight);
    case SDLK_KP_1: return DosKey::scan(scan::kEnd);
    case SDLK_KP_2: return DosKey::scan(scan::kDown);
    case SDLK_KP_3: return DosKey::scan(scan::kPgDn);
    case SDLK_KP_0: return DosKey::scan(scan::kInsert);
    case SDLK_KP_PERIOD: return DosKey::scan(scan::kDelete);
    default: return std::nullopt;
  }
}

std::optional<DosKey> function_key(SDL_Keycode key) {
  // F1 to F10 are consecutive in both numberings, so F3 is kF1 + 2. The PC's codes for F11 and F12
  // lie apart from them.
  if (key >= SDLK_F1 && key <= SDLK_F10) return DosKey::scan(uint8_t(scan::kF1 + (key - SDLK_F1)));
  if (key == SDLK_F11) return DosKey::scan(scan::kF11);
  if (key == SDLK_F12) return DosKey::scan(scan::kF12);
  return std::nullopt;
}

std::optional<DosKey> control_key(SDL_Keycode key, Uint16 modifiers) {
  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return DosKey::character(dos_char::kEnter);
    case SDLK_ESCAPE: return DosKey::character(dos_char::kEsc);
    case SDLK_BACKSPACE: return DosKey::character(dos_char::kBackspace);
    // Shift+Tab has no character of its own and goes out as an extended key.
    case SDLK_TAB: return held(modifiers, KMOD_SHIFT) ? DosKey::scan(0x0F) : DosKey::character(dos_char::kTab);
    default: return std::nullopt;
  }
}

}  // namespace

std::optional<DosKey> from_key_press(SDL_Keycode key, Uint16 modifiers) {
  if (auto k = control_key(key, modifiers)) return k;
  if (auto k = cursor_block(key)) return k;
  if (auto k = function_key(key)) return k;
  // With Num Lock on, the keypad's digits fall through to the end and come as text input.
  if (!held(modifiers, KMOD_NUM)) {
    if (auto k = keypad_cursor(key)) return k;
  }
  if (key >= SDLK_a && key <= SDLK_z) {
    // Letters count from 1, as in ASCII: Ctrl+C is 'c' - 'a' + 1 = 3.
    if (ctrl_chord(modifiers)) return DosKey::character(uint8_t(key - SDLK_a + 1));
    if (alt_chord(modifiers)) return DosKey::scan(alt_scan_code(char(key)));
  }
  if (key >= SDLK_0 && key <= SDLK_9 && alt_chord(modifiers)) return DosKey::scan(alt_scan_code(char(key)));
  // Ctrl+[ is the ASCII control code of Esc.
  if (key == SDLK_LEFTBRACKET && ctrl_chord(modifiers)) return DosKey::character(dos_char::kEsc);
  return std::nullopt;
}

std::vector<DosKey> from_text(std::string_view utf8, Uint16 modifiers) {
  std::vector<DosKey> keys;
  if (ctrl_chord(modifiers) || alt_chord(modifiers)) return keys;
  // A fresh decoder for each call, so a broken sequence at the end of one text cannot spoil the
  // next.
  cp437::Utf8Decoder decoder;
  for (char byte : utf8) {
    auto code_point = decoder.feed(uint8_t(byte));
    // The decoder gives nothing until a character is complete: of the two bytes of é, only the
    // second yields a code point. Control characters are left out because key presses deliver
    // them.
    if (!code_point || *code_point < 0x20 || *code_point == 0x7F) continue;
    // Characters that code page 437 lacks are dropped.
    if (auto c = cp437::from_unicode(*code_point)) keys.push_back(DosKey::character(*c));
  }
  return keys;
}

// Either Alt key counts, unlike in alt_chord(). Ask this before from_key_press(), which would turn
// the same press into F11 or Enter.
bool toggles_full_screen(SDL_Keycode key, Uint16 modifiers) {
  if (key == SDLK_F11) return true;
  return (key == SDLK_RETURN || key == SDLK_KP_ENTER) && held(modifiers, KMOD_ALT);
}

}  // namespace host::sdl_keys
