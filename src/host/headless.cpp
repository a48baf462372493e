/*
 * Runs the console without a monitor by answering waits itself, and wraps a display so that
 * screens are saved as PNG files before the call goes on to it.
 */
#include "host/headless.h"

#include <cstdio>
#include <ostream>

#include "host/png.h"

namespace host {

void HeadlessHost::idle(platform::Machine& pc, int max_ms, bool wait_has_limit) {
  if (wait_has_limit) {
    pc.clock().sleep_ms(max_ms);
  } else {
    // 27 is Esc; without a key, a wait with no limit would never end.
    pc.keyboard().push_char(27);
  }
}

RecordingHost::RecordingHost(Display& display, std::optional<std::filesystem::path> screenshots,
                             std::optional<std::filesystem::path> pictures, std::ostream& warnings)
    : display_(display), screenshots_(std::move(screenshots)), pictures_(std::move(pictures)), warnings_(warnings) {}

void RecordingHost::key_wait_started(platform::Machine& pc) {
  // The count rises before its use, so the first file is 0001.png.
  if (screenshots_) save(pc, *screenshots_ / screenshot_name(++screenshot_count_));
  display_.key_wait_started(pc);
}

void RecordingHost::routine_returned(platform::Machine& pc) { display_.routine_returned(pc); }

void RecordingHost::picture_shown(platform::Machine& pc, std::string_view dos_name) {
  if (pictures_) save(pc, *pictures_ / png_name_for(dos_name));
  display_.picture_shown(pc, dos_name);
}

void RecordingHost::idle(platform::Machine& pc, int max_ms, bool wait_has_limit) {
  display_.idle(pc, max_ms, wait_has_limit);
}

void RecordingHost::save(const platform::Machine& pc, const std::filesystem::path& path) {
  // After one warning later failures stay silent, but each save is still tried.
  if (host::write_png(path, pc.scanout()) || warned_) return;
  warnings_ << "mavrok: cannot write " << path.string() << std::endl;
  warned_ = true;
}

std::string png_name_for(std::string_view dos_name) {
  // Without a dot rfind gives npos, and substr then keeps the whole name.
  std::string name(dos_name.substr(0, dos_name.rfind('.')));
  for (char& c : name) {
    if (c == '/' || c == '\\' || c == ':') c = '_';
  }
  // Separators are already replaced, so only these names need a prefix: ".PCX" leaves "" and
  // becomes "_.png".
  if (name.empty() || name == "." || name == "..") name = "_" + name;
  return name + ".png";
}

std::string screenshot_name(int number) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d.png", number);
  return buf;
}

}  // namespace host
