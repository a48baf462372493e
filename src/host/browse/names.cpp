#include "host/browse/names.h"

#include <cstdio>

namespace host::browse {

namespace {

// The one place names are made text. Bytes below 0x20, 0x7F and the backslash become C escapes;
// UTF-8 passes as it is, C1 controls in it (U+0080-U+009F) and bytes that are no UTF-8 as \xHH.
std::string escaped(const std::string& name) {
  std::string out;
  auto hex = [&](unsigned char c) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "\\x%02X", c);
    out += buffer;
  };
  for (size_t i = 0; i < name.size();) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c == '\\') {
      out += "\\\\", ++i;
      continue;
    }
    if (c < 0x20 || c == 0x7F) {
      switch (c) {
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case 0x1B: out += "\\033"; break;
        default: hex(c);
      }
      ++i;
      continue;
    }
    if (c < 0x80) {
      out += char(c), ++i;
      continue;
    }
    const size_t length = c >= 0xF0 && c < 0xF5 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
    bool valid = length > 0 && i + length <= name.size();
    for (size_t k = 1; valid && k < length; ++k) valid = (static_cast<unsigned char>(name[i + k]) & 0xC0) == 0x80;
    const bool c1 = valid && length == 2 && c == 0xC2 && static_cast<unsigned char>(name[i + 1]) < 0xA0;
    if (!valid || c1) {
      for (size_t k = 0; k < (c1 ? 2 : 1); ++k) hex(static_cast<unsigned char>(name[i + k]));
      i += c1 ? 2 : 1;
      continue;
    }
    out.append(name, i, length);
    i += length;
  }
  return out;
}

}  // namespace

std::string shown_name(const std::filesystem::path& path) { return escaped(path.filename().string()); }
std::string shown_path(const std::filesystem::path& path) { return escaped(path.string()); }

}  // namespace host::browse
