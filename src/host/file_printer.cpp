/*
 * Saves each printed page as a PNG under the lowest free number from PRINT001.PNG to PRINT999.PNG,
 * and keeps the name of the last page that was written.
 */
#include "host/file_printer.h"

#include <cctype>
#include <cstdio>
#include <set>
#include <system_error>

#include "host/png.h"

namespace host {

namespace {

namespace fs = std::filesystem;

std::string upper(std::string s) {
  // The cast matters because toupper is undefined for negative char values, which bytes above 127
  // can be.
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

std::string first_free_name(const fs::path& dir) {
  std::set<std::string> taken = taken_names(dir);
  for (int n = 1; n <= 999; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "PRINT%03d.PNG", n);
    if (!taken.contains(name)) return name;
  }
  // An empty name means all 999 are taken; print then fails without writing.
  return {};
}

}  // namespace

bool FilePrinter::print(const platform::Frame& page) {
  // Cleared first, so a failed print doesn't leave the previous page's name behind.
  last_page_.clear();
  const std::string name = first_free_name(directory_);
  if (name.empty()) return false;
  if (write_png(directory_ / name, page)) {
    last_page_ = name;
    return true;
  }
  std::error_code ec;
  fs::remove(directory_ / name, ec);  // no half-written page left behind
  return false;
}

}  // namespace host
