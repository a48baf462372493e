#include "host/show/terminal_keys.h"

#include <charconv>
#include <string_view>

namespace host {
namespace {

namespace scan = platform::scan;

constexpr uint8_t kEscByte = 0x1B;
constexpr size_t kMaxParameters = 16;
constexpr uint8_t kShiftTab = 0x0F;

// Final letters shared by ESC [ and ESC O: the arrows, Home, End and F1-F4.
bool letter_key(uint8_t final_byte, DosKey& key) {
  switch (final_byte) {
    case 'A': key = DosKey::scan(scan::kUp); return true;
    case 'B': key = DosKey::scan(scan::kDown); return true;
    case 'C': key = DosKey::scan(scan::kRight); return true;
    case 'D': key = DosKey::scan(scan::kLeft); return true;
    case 'H': key = DosKey::scan(scan::kHome); return true;
    case 'F': key = DosKey::scan(scan::kEnd); return true;
    case 'P':
    case 'Q':
    case 'R':
    case 'S': key = DosKey::scan(uint8_t(scan::kF1 + (final_byte - 'P'))); return true;
    default: return false;
  }
}

// ESC [ n ~ as VT220-style terminals send it for the editing and function keys.
// The number before the first ';' of a control sequence; -1 when there is none or it is too large.
int first_parameter(std::string_view parameters) {
  int n = 0;
  const auto [end, error] = std::from_chars(parameters.data(), parameters.data() + parameters.size(), n);
  return error == std::errc{} ? n : -1;
}

bool tilde_key(int n, DosKey& key) {
  switch (n) {
    case 1:
    case 7: key = DosKey::scan(scan::kHome); return true;
    case 2: key = DosKey::scan(scan::kInsert); return true;
    case 3: key = DosKey::scan(scan::kDelete); return true;
    case 4:
    case 8: key = DosKey::scan(scan::kEnd); return true;
    case 5: key = DosKey::scan(scan::kPgUp); return true;
    case 6: key = DosKey::scan(scan::kPgDn); return true;
    case 23: key = DosKey::scan(scan::kF11); return true;
    case 24: key = DosKey::scan(scan::kF12); return true;
    default: break;
  }
  if (n >= 11 && n <= 15) {  // F1-F5
    key = DosKey::scan(uint8_t(scan::kF1 + (n - 11)));
    return true;
  }
  if (n >= 17 && n <= 21) {  // F6-F10
    key = DosKey::scan(uint8_t(scan::kF1 + 5 + (n - 17)));
    return true;
  }
  return false;
}

}  // namespace

void TerminalKeyParser::feed(uint8_t byte, std::vector<DosKey>& out) {
  switch (state_) {
    case State::Ground: ground(byte, out); break;
    case State::Escape: escape(byte, out); break;
    case State::Csi: csi(byte, out); break;
    case State::Ss3: ss3(byte, out); break;
    case State::LinuxFunction:  // the Linux console's F1-F5: ESC [ [ A to ESC [ [ E
      state_ = State::Ground;
      if (byte >= 'A' && byte <= 'E') out.push_back(DosKey::scan(uint8_t(scan::kF1 + (byte - 'A'))));
      break;
  }
}

void TerminalKeyParser::flush(std::vector<DosKey>& out) {
  if (state_ == State::Escape) out.push_back(DosKey::character(dos_char::kEsc));
  // An unfinished control sequence is no key: it is dropped.
  state_ = State::Ground;
  utf8_.reset();
}

void TerminalKeyParser::ground(uint8_t byte, std::vector<DosKey>& out) {
  if (byte == kEscByte) {
    utf8_.reset();
    state_ = State::Escape;
    return;
  }
  if (byte == 0x7F) {  // most terminals send DEL for the Backspace key
    out.push_back(DosKey::character(dos_char::kBackspace));
    return;
  }
  if (auto code_point = utf8_.feed(byte)) {
    if (auto c = cp437::from_unicode(*code_point)) out.push_back(DosKey::character(*c));
  }
}

void TerminalKeyParser::escape(uint8_t byte, std::vector<DosKey>& out) {
  if (byte == '[') {
    parameters_.clear();
    overlong_ = false;
    state_ = State::Csi;
    return;
  }
  if (byte == 'O') {
    state_ = State::Ss3;
    return;
  }
  if (byte == kEscByte) {  // the first ESC stood alone
    out.push_back(DosKey::character(dos_char::kEsc));
    return;
  }
  state_ = State::Ground;
  // Meta sends ESC before the key: Alt with a letter or digit.
  if (uint8_t alt = alt_scan_code(char(byte)); alt != 0) {
    out.push_back(DosKey::scan(alt));
    return;
  }
  out.push_back(DosKey::character(dos_char::kEsc));
  ground(byte, out);
}

void TerminalKeyParser::csi(uint8_t byte, std::vector<DosKey>& out) {
  if (byte == '[' && parameters_.empty()) {
    state_ = State::LinuxFunction;
    return;
  }
  if (byte >= 0x20 && byte <= 0x3F) {  // parameter and intermediate bytes
    if (parameters_.size() < kMaxParameters) {
      parameters_ += char(byte);
    } else {
      overlong_ = true;
    }
    return;
  }
  state_ = State::Ground;
  if (byte >= 0x40 && byte <= 0x7E) {
    if (!overlong_) finish_csi(byte, out);
    return;
  }
  // A control byte breaks off the sequence and counts on its own.
  feed(byte, out);
}

void TerminalKeyParser::finish_csi(uint8_t final_byte, std::vector<DosKey>& out) {
  DosKey key;
  if (final_byte == '~') {
    if (tilde_key(first_parameter(parameters_), key)) out.push_back(key);
  } else if (final_byte == 'Z') {
    out.push_back(DosKey::scan(kShiftTab));
  } else if (letter_key(final_byte, key)) {
    // Modifiers (ESC [ 1 ; 5 A) do not change the key.
    out.push_back(key);
  }
  // Other sequences (reports, focus events) are not keys.
}

void TerminalKeyParser::ss3(uint8_t byte, std::vector<DosKey>& out) {
  state_ = State::Ground;
  DosKey key;
  if (byte == 'M') {  // Enter on the keypad in application mode
    out.push_back(DosKey::character(dos_char::kEnter));
  } else if (letter_key(byte, key)) {
    out.push_back(key);
  } else if (byte < 0x20 || byte == kEscByte) {
    feed(byte, out);
  }
}

}  // namespace host
