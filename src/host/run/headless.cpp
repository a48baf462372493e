/*
 * Answers the PC's waits when nobody is at the keyboard, and saves screens as PNG files around
 * whichever display is in use. The recorder saves first, then passes the call on to the wrapped
 * display. Without a pool a save is written on the spot; with one, the calling thread takes the
 * screen and a job encodes and writes it. Jobs only note their failures under the mutex; the
 * warning itself is written on the recorder's side, at a later save or in finish.
 */
#include "host/run/headless.h"

#include <unistd.h>

#include <cstdio>
#include <exception>

#include "host/common/shown_name.h"
#include "host/picture/picture_export.h"
#include "host/png/png.h"
#include "platform/dos/names.h"

namespace host {

namespace {

// Colour numbers where the adapter keeps them: a third of the frame's size, and no colours to
// look up again.
bool has_pixels(const Screen& screen) {
  // Screen is a variant; the generic lambda asks whichever kind it holds.
  return std::visit([](const auto& pixels) { return pixels.width > 0 && pixels.height > 0; }, screen);
}

}  // namespace

void HeadlessHost::idle(platform::Machine& pc, int max_ms, bool wait_has_limit) {
  if (wait_has_limit) {
    pc.clock().sleep_ms(max_ms);
  } else {
    pc.keyboard().push_char(27);
  }
}

RecordingHost::RecordingHost(Display& display, std::optional<std::filesystem::path> screenshots,
                             std::optional<std::filesystem::path> pictures, frontend::TextOut& warnings,
                             WorkerPool* pool)
    : display_(display),
      screenshots_(std::move(screenshots)),
      pictures_(std::move(pictures)),
      warnings_(warnings),
      pool_(pool) {}

// The jobs capture this, so they must be done before the members go. The pool has to outlive the
// recorder.
RecordingHost::~RecordingHost() { finish(); }

void RecordingHost::finish() {
  if (!pool_) return;
  pool_->wait();
  report_late_failures();
}

void RecordingHost::key_wait_started(platform::Machine& pc) {
  // The count rises before it is used and also when the save fails, so numbers follow the key
  // waits.
  if (screenshots_) save(pc, *screenshots_ / screenshot_name(++screenshot_count_));
  display_.key_wait_started(pc);
}

void RecordingHost::routine_returned(platform::Machine& pc) { display_.routine_returned(pc); }

void RecordingHost::picture_shown(platform::Machine& pc, std::string_view host_name, std::string_view dos_name) {
  if (pictures_) save(pc, *pictures_ / png_name_for(platform::dos::exact_dos_name(host_name) ? dos_name : host_name));
  display_.picture_shown(pc, host_name, dos_name);
}

void RecordingHost::idle(platform::Machine& pc, int max_ms, bool wait_has_limit) {
  display_.idle(pc, max_ms, wait_has_limit);
}

void RecordingHost::save(const platform::Machine& pc, const std::filesystem::path& path) {
  if (!pool_) {
    if (!host::write_png(path, screen_of(pc))) warn(path);
    return;
  }
  report_late_failures();
  Screen screen = screen_of(pc);
  if (!has_pixels(screen)) return warn(path);
  save_in_pool(std::move(screen), path);
}

void RecordingHost::save_in_pool(Screen screen, const std::filesystem::path& path) {
  bool busy;
  {
    std::lock_guard lock(mutex_);
    busy = in_pool_.contains(path);
  }
  // This waits for the whole pool, and must do so without the mutex: each job locks it to finish,
  // so holding it here would deadlock.
  if (busy) pool_->wait();  // the same file again: its first writing goes first, as without a pool
  // A directory that takes no file is reported at once; the file itself appears only whole.
  const std::filesystem::path directory = path.parent_path().empty() ? "." : path.parent_path();
  if (::access(directory.c_str(), W_OK | X_OK) != 0) return warn(path);
  {
    std::lock_guard lock(mutex_);
    in_pool_.insert(path);
  }
  auto shared_screen = std::make_shared<Screen>(std::move(screen));
  pool_->submit([this, path, shared_screen] {
    bool written = false;
    // A std::exception counts as a failed write, so the path still leaves in_pool_ below.
    try {
      written = write_png(path, std::move(*shared_screen));
    } catch (const std::exception&) { written = false; }
    std::lock_guard lock(mutex_);
    in_pool_.erase(path);
    if (!written) late_failed_.push_back(path);
  });
}

void RecordingHost::report_late_failures() {
  std::vector<std::filesystem::path> failed;
  {
    std::lock_guard lock(mutex_);
    // The swap empties the shared list under the lock; the warnings are then written without
    // holding up the jobs.
    failed.swap(late_failed_);
  }
  for (const std::filesystem::path& path : failed) warn(path);
}

void RecordingHost::warn(const std::filesystem::path& path) {
  // Only the first failure is named; failed() reads the same flag.
  if (warned_) return;
  warnings_ << "mavrok: cannot write " + shown_name(path.string()) + '\n';
  warned_ = true;
}

std::string png_name_for(std::string_view picture_name) {
  // Only the last extension goes: "A.B.PCX" gives "A.B.png". Without a dot, rfind answers npos and
  // the whole name stays. "C:\BILD.PCX" ends as "C__BILD.png", ".pcx" as "_.png".
  std::string name(picture_name.substr(0, picture_name.rfind('.')));
  for (char& c : name) {
    if (c == '/' || c == '\\' || c == ':') c = '_';
  }
  if (name.empty() || name == "." || name == "..") name = "_" + name;
  return name + ".png";
}

std::string screenshot_name(int number) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d.png", number);
  return buf;
}

}  // namespace host
