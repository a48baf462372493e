// libFuzzer target for the names the host writes as text: the input is a host file name of any
// bytes. Its shown form holds no control character (no C0 byte, no DEL, no C1 control in UTF-8)
// and is UTF-8, and undoing its escapes gives the name back, so that no two names show alike.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "host/common/shown_name.h"

namespace {

void require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "names: %s\n", what);
  std::abort();
}

bool holds_control(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto b = uint8_t(text[i]);
    if (b < 0x20 || b == 0x7F) return true;
    if (b == 0xC2 && i + 1 < text.size() && uint8_t(text[i + 1]) < 0xA0) return true;
  }
  return false;
}

std::optional<unsigned> digits(std::string_view text, size_t at, size_t count, unsigned base) {
  if (at + count > text.size()) return std::nullopt;
  unsigned value = 0;
  for (size_t i = at; i < at + count; ++i) {
    const char c = text[i];
    unsigned d = base;
    if (c >= '0' && c <= '9') d = unsigned(c - '0');
    if (c >= 'a' && c <= 'f') d = unsigned(c - 'a' + 10);
    if (d >= base) return std::nullopt;
    value = value * base + d;
  }
  return value;
}

// The name a shown form stands for, read as C reads its escapes; nullopt for one it cannot read.
// bytes_escaped: a \xHH was among them.
std::optional<std::string> undone(std::string_view shown, bool& bytes_escaped) {
  constexpr std::string_view kLetters = "abtnvfr", kControls = "\a\b\t\n\v\f\r";
  std::string name;
  for (size_t at = 0; at < shown.size(); ++at) {
    if (shown[at] != '\\') {
      name += shown[at];
      continue;
    }
    if (++at == shown.size()) return std::nullopt;
    const char c = shown[at];
    std::optional<unsigned> value;
    if (c == '\\') {
      name += '\\';
    } else if (kLetters.find(c) != std::string_view::npos) {
      name += kControls[kLetters.find(c)];
    } else if ((value = digits(shown, at, 3, 8))) {
      name += char(*value), at += 2;
    } else if (c == 'x' && (value = digits(shown, at + 1, 2, 16))) {
      name += char(*value), at += 2, bytes_escaped = true;
    } else if (c == 'u' && (value = digits(shown, at + 1, 4, 16)) && *value >= 0x80 && *value < 0x800) {
      name += char(0xC0 | *value >> 6), name += char(0x80 | (*value & 0x3F)), at += 4;
    } else {
      return std::nullopt;
    }
  }
  return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string name(reinterpret_cast<const char*>(data), size);
  const std::string shown = host::shown_name(name);
  require(!holds_control(shown), "a control character is shown as it is");
  require(host::is_utf8(shown), "the shown name is not UTF-8");
  bool bytes_escaped = false;
  const std::optional<std::string> back = undone(shown, bytes_escaped);
  require(back.has_value(), "an escape that C does not read");
  require(*back == name, "the escapes do not give the name back");
  require(bytes_escaped != host::is_utf8(name), "\\xHH where the name is UTF-8, or none where it is not");
  return 0;
}
