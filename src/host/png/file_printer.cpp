#include "host/png/file_printer.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <set>
#include <system_error>

#include "host/png/png.h"

namespace host {

namespace {

namespace fs = std::filesystem;

std::string upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// DOS names are case-insensitive, so print001.png already takes PRINT001.PNG.
std::set<std::string> taken_names(const fs::path& dir) {
  std::set<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    names.insert(upper(it->path().filename().string()));
  }
  return names;
}

}  // namespace

// A page is written whole under a name that no file takes, also when another run prints into
// the same directory at the same time: a name taken meanwhile is passed over.
bool FilePrinter::print(const platform::Frame& page) {
  last_page_.clear();
  const std::vector<uint8_t> png = encode_png(page);
  if (png.empty()) return false;
  const std::set<std::string> taken = taken_names(directory_);
  for (int n = 1; n <= 999; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "PRINT%03d.PNG", n);
    if (taken.contains(name)) continue;
    if (write_whole_file(directory_ / name, png, WhenPresent::Refuse)) {
      last_page_ = name;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

}  // namespace host
