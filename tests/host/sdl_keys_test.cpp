/*
 * Checks how SDL key presses and text input become DOS console keys without one keystroke giving
 * two. Where from_key_press gives nothing for a printable key, from_text is expected to bring the
 * character; where it takes a Ctrl or Alt combination, from_text must stay silent for the same
 * modifiers. The full-screen keys go through a separate predicate.
 */
#if MAVROK_HAVE_SDL2
#include "host/show/window/sdl_keys.h"

#include <gtest/gtest.h>

namespace {

using host::DosKey;
namespace scan = platform::scan;
namespace keys = host::sdl_keys;

struct PressCase {
  SDL_Keycode key;
  Uint16 mod;
  // Empty means that the press alone gives no key, as for printable characters and a bare Shift.
  std::optional<DosKey> expected;
};

TEST(SdlKeys, KeyPressesAsDosConsoleInput) {
  // Ctrl with a letter gives its place in the alphabet (C is 3, Z is 26), while Alt gives a scan
  // key. Ctrl and right Alt together must give neither, or AltGr+Q would bring a stray key besides
  // its @.
  const PressCase cases[] = {
      {SDLK_RETURN, 0, DosKey::character(13)},
      {SDLK_KP_ENTER, 0, DosKey::character(13)},
      {SDLK_ESCAPE, 0, DosKey::character(27)},
      {SDLK_BACKSPACE, 0, DosKey::character(8)},
      {SDLK_TAB, 0, DosKey::character(9)},
      {SDLK_TAB, KMOD_LSHIFT, DosKey::scan(0x0F)},
      {SDLK_HOME, 0, DosKey::scan(scan::kHome)},
      {SDLK_END, 0, DosKey::scan(scan::kEnd)},
      {SDLK_PAGEUP, 0, DosKey::scan(scan::kPgUp)},
      {SDLK_PAGEDOWN, 0, DosKey::scan(scan::kPgDn)},
      {SDLK_UP, 0, DosKey::scan(scan::kUp)},
      {SDLK_DOWN, 0, DosKey::scan(scan::kDown)},
      {SDLK_LEFT, 0, DosKey::scan(scan::kLeft)},
      {SDLK_RIGHT, 0, DosKey::scan(scan::kRight)},
      {SDLK_F1, 0, DosKey::scan(scan::kF1)},
      {SDLK_F10, 0, DosKey::scan(scan::kF10)},
      {SDLK_F12, 0, DosKey::scan(scan::kF12)},
      {SDLK_KP_7, 0, DosKey::scan(scan::kHome)},  // keypad without Num Lock
      {SDLK_KP_3, 0, DosKey::scan(scan::kPgDn)},
      {SDLK_KP_7, KMOD_NUM, std::nullopt},         // with Num Lock: the digit comes as text
      {SDLK_c, KMOD_LCTRL, DosKey::character(3)},  // Ctrl+C is the DOS key 3 here
      {SDLK_a, KMOD_RCTRL, DosKey::character(1)},
      {SDLK_z, KMOD_LCTRL, DosKey::character(26)},
      {SDLK_p, KMOD_LALT, DosKey::scan(0x19)},
      {SDLK_1, KMOD_LALT, DosKey::scan(0x78)},
      {SDLK_p, 0, std::nullopt},  // text input brings it
      {SDLK_p, KMOD_LSHIFT, std::nullopt},
      {SDLK_q, KMOD_RALT | KMOD_LCTRL, std::nullopt},  // AltGr on some systems: types @
      {SDLK_LSHIFT, KMOD_LSHIFT, std::nullopt},
  };
  for (const PressCase& c : cases) {
    EXPECT_EQ(keys::from_key_press(c.key, c.mod), c.expected) << SDL_GetKeyName(c.key) << " mod " << c.mod;
  }
}

TEST(SdlKeys, TextInputGivesTheCharacters) {
  using V = std::vector<DosKey>;
  EXPECT_EQ(keys::from_text("P", KMOD_LSHIFT), V{DosKey::character('P')});
  EXPECT_EQ(keys::from_text("c", 0), V{DosKey::character('c')});
  // Two UTF-8 bytes make one key, already in code page 437.
  EXPECT_EQ(keys::from_text("\xc3\xbc", 0), V{DosKey::character(0x81)});  // ü
  EXPECT_EQ(keys::from_text("@", KMOD_RALT), V{DosKey::character('@')});  // AltGr+Q
  // Ctrl does not suppress the text here because right Alt is held too; Ctrl alone or left Alt
  // alone does.
  EXPECT_EQ(keys::from_text("@", KMOD_LCTRL | KMOD_RALT), V{DosKey::character('@')});
  EXPECT_EQ(keys::from_text("c", KMOD_LCTRL), V{});  // the key press gives Ctrl+C
  EXPECT_EQ(keys::from_text("p", KMOD_LALT), V{});
  // One text event may bring several characters, which keep their order.
  EXPECT_EQ(keys::from_text("ab", 0), (V{DosKey::character('a'), DosKey::character('b')}));
}

TEST(SdlKeys, FullScreenKeys) {
  EXPECT_TRUE(keys::toggles_full_screen(SDLK_F11, 0));
  EXPECT_TRUE(keys::toggles_full_screen(SDLK_RETURN, KMOD_LALT));
  EXPECT_TRUE(keys::toggles_full_screen(SDLK_KP_ENTER, KMOD_RALT));
  EXPECT_FALSE(keys::toggles_full_screen(SDLK_RETURN, 0));
  EXPECT_FALSE(keys::toggles_full_screen(SDLK_F10, 0));
}

}  // namespace
#endif
