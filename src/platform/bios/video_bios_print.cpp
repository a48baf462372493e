// INT 5, print screen: the "printer" of the modelled PC is a PNG file in DOS's current directory.
#include <cctype>
#include <cstdio>
#include <set>
#include <string>
#include <system_error>

#include "platform/bios/video_bios_internal.h"
#include "platform/machine.h"
#include "platform/png.h"

namespace platform::vbios {

namespace {

namespace bd = bios_data;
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

std::string first_free_name(const fs::path& dir) {
  std::set<std::string> taken = taken_names(dir);
  for (int n = 1; n <= 999; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "PRINT%03d.PNG", n);
    if (!taken.contains(name)) return name;
  }
  return {};
}

}  // namespace

void print_screen(Machine& pc) {
  Memory& m = pc.memory();
  if (m.read8(bd::kPrintStatusSegment, 0) == bd::kPrintBusy) return;  // already printing
  m.write8(bd::kPrintStatusSegment, 0, bd::kPrintBusy);
  const fs::path& dir = pc.options().dos_root;
  std::string name = first_free_name(dir);
  bool ok = !name.empty() && write_png(dir / name, pc.scanout());
  if (!ok && !name.empty()) {
    std::error_code ec;
    fs::remove(dir / name, ec);  // no half-written page left behind
  }
  m.write8(bd::kPrintStatusSegment, 0, ok ? bd::kPrintDone : bd::kPrintFailed);
}

}  // namespace platform::vbios
