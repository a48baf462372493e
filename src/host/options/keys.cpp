/*
 * Translates key names into console bytes: parse_key_list cuts the list at its commas, key_bytes
 * looks up each piece, and small_letters makes the lookup ignore case. The first unknown name
 * discards the bytes gathered so far.
 */
#include "host/options/keys.h"

#include <algorithm>
#include <array>

#include "platform/dos/keyboard.h"

namespace host {

namespace {

struct NamedKey {
  std::string_view name;  // in small letters
  std::vector<uint8_t> bytes;
};

const std::array<NamedKey, 9>& named_keys() {
  namespace scan = platform::scan;
  static const std::array<NamedKey, 9> keys{{
      {"esc", {27}},
      {"enter", {13}},
      {"backspace", {8}},
      {"pgup", {0, scan::kPgUp}},
      {"pgdn", {0, scan::kPgDn}},
      {"home", {0, scan::kHome}},
      {"end", {0, scan::kEnd}},
      {"space", {' '}},
      {"comma", {','}},
  }};
  return keys;
}

}  // namespace

std::optional<std::vector<uint8_t>> key_bytes(std::string_view name) {
  // A single character keeps its case: c gives 99, C gives 67. Blanks and control characters are
  // refused.
  if (name.size() == 1) {
    const auto c = static_cast<unsigned char>(name[0]);
    if (c > ' ' && c < 0x7F) return std::vector<uint8_t>{c};
    return std::nullopt;
  }
  const std::string wanted = small_letters(name);
  for (const NamedKey& key : named_keys()) {
    if (key.name == wanted) return key.bytes;
  }
  return std::nullopt;
}

std::string small_letters(std::string_view text) {
  std::string s(text);
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  return s;
}

KeyList parse_key_list(std::string_view list) {
  KeyList result;
  if (list.empty()) return result;
  size_t start = 0;
  for (;;) {
    // After the last comma find answers npos, which min turns into the list's end. In "C," the
    // second name is therefore empty and is refused.
    const size_t end = std::min(list.find(',', start), list.size());
    const std::string_view name = list.substr(start, end - start);
    std::optional<std::vector<uint8_t>> bytes = key_bytes(name);
    if (!bytes) {
      // bad_name must not be empty here, because an empty one means success.
      result.bad_name = name.empty() ? std::string("(empty)") : std::string(name);
      result.bytes.clear();
      return result;
    }
    result.bytes.insert(result.bytes.end(), bytes->begin(), bytes->end());
    if (end == list.size()) return result;
    start = end + 1;
  }
}

}  // namespace host
