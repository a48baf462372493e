#include "host/common/shown_name.h"

#include <cstdint>
#include <optional>

namespace host {

namespace {

constexpr char kHex[] = "0123456789abcdef";

bool continuation(uint8_t b) { return (b & 0xC0) == 0x80; }

std::string octal(uint8_t b) { return {'\\', char('0' + (b >> 6)), char('0' + (b >> 3 & 7)), char('0' + (b & 7))}; }

std::string hex_byte(uint8_t b) { return {'\\', 'x', kHex[b >> 4], kHex[b & 15]}; }

// The escape of a one-byte character, or "" for one shown as it is.
std::string ascii_escape(uint8_t b) {
  switch (b) {
    case '\\': return "\\\\";
    case '\a': return "\\a";
    case '\b': return "\\b";
    case '\t': return "\\t";
    case '\n': return "\\n";
    case '\v': return "\\v";
    case '\f': return "\\f";
    case '\r': return "\\r";
    default: return b < 0x20 || b == 0x7F ? octal(b) : std::string();
  }
}

// The length of the well-formed UTF-8 character at the start of text (1 to 4), or nullopt.
std::optional<size_t> utf8_character_length(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const uint8_t lead = uint8_t(text[0]);
  if (lead < 0x80) return 1;
  // The ranges of the second byte keep out overlong forms, surrogates and code points past
  // U+10FFFF.
  size_t length = 0;
  uint8_t low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) length = 2;
  else if (lead == 0xE0) length = 3, low = 0xA0;
  else if (lead == 0xED) length = 3, high = 0x9F;
  else if (lead >= 0xE1 && lead <= 0xEF) length = 3;
  else if (lead == 0xF0) length = 4, low = 0x90;
  else if (lead >= 0xF1 && lead <= 0xF3) length = 4;
  else if (lead == 0xF4) length = 4, high = 0x8F;
  else return std::nullopt;
  if (text.size() < length) return std::nullopt;
  const uint8_t second = uint8_t(text[1]);
  if (second < low || second > high) return std::nullopt;
  for (size_t i = 2; i < length; ++i) {
    if (!continuation(uint8_t(text[i]))) return std::nullopt;
  }
  return length;
}

}  // namespace

bool is_utf8(std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    const std::optional<size_t> length = utf8_character_length(text.substr(at));
    if (!length) return false;
    at += *length;
  }
  return true;
}

std::string shown_name(std::string_view name) {
  std::string shown;
  shown.reserve(name.size());
  for (size_t at = 0; at < name.size();) {
    const uint8_t b = uint8_t(name[at]);
    const std::optional<size_t> length = utf8_character_length(name.substr(at));
    if (!length) {
      shown += hex_byte(b);
      ++at;
    } else if (*length == 1) {
      const std::string escape = ascii_escape(b);
      if (escape.empty()) shown.push_back(char(b));
      else shown += escape;
      ++at;
    } else {
      const uint8_t second = uint8_t(name[at + 1]);
      if (b == 0xC2 && second <= 0x9F) {  // U+0080 ... U+009F, the code point the second byte
        shown += {'\\', 'u', '0', '0', kHex[second >> 4], kHex[second & 15]};
      } else {
        shown.append(name.substr(at, *length));
      }
      at += *length;
    }
  }
  return shown;
}

}  // namespace host
