#pragma once
#include <cstdint>

#include "platform/dos/keyboard.h"

namespace host {

// One key as DOS direct console input delivers it: a character code, or an extended key that
// arrives as 0 followed by its scan code.
struct DosKey {
  bool extended = false;
  uint8_t code = 0;

  static constexpr DosKey character(uint8_t c) { return {false, c}; }
  static constexpr DosKey scan(uint8_t s) { return {true, s}; }
  bool operator==(const DosKey&) const = default;
};

inline void push_key(platform::KeyboardQueue& keyboard, DosKey key) {
  if (key.extended) {
    keyboard.push_extended(key.code);
  } else {
    keyboard.push_char(key.code);
  }
}

namespace dos_char {
constexpr uint8_t kBackspace = 8, kTab = 9, kEnter = 13, kEsc = 27;
}

// Alt with a letter or digit: the BIOS gives 0 and the key's scan code (Alt+digits 0x78-0x81).
// 0 when the character has no Alt code.
uint8_t alt_scan_code(char c);

}  // namespace host
