#pragma once
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/text_out.h"
#include "host/common/display_host.h"
#include "host/png/png.h"
#include "host/pool/worker_pool.h"
#include "platform/machine.h"

// The console without a monitor (--display=none), and the recorder that saves screenshots and
// picture copies whichever display is chosen.
namespace host {

// Nobody is at the keyboard: a wait with a display time waits it out on the PC's clock, a wait
// without one receives Esc, so that every run ends.
class HeadlessHost final : public Display {
 public:
  void idle(platform::Machine& pc, int max_ms, bool wait_has_limit) override;
};

// Wraps the chosen display. At the start of every key wait it saves the screen as
// <screenshots>/0001.png, 0002.png ...; each shown picture it saves as <pictures>/<name>.png, the
// picture's name (see Display::picture_shown) without its extension.
// Everything else goes on to the display it wraps.
//
// Given a pool, it takes the screen at once, in the PC's order, and leaves the encoding and
// writing to the pool's threads while the PC goes on; each file appears only whole (see
// write_whole_file). A directory that takes no file is reported at once, a write that fails in
// the pool at the next save or at the end (finish, or the destructor).
class RecordingHost final : public Display {
 public:
  RecordingHost(Display& display, std::optional<std::filesystem::path> screenshots,
                std::optional<std::filesystem::path> pictures, frontend::TextOut& warnings, WorkerPool* pool = nullptr);
  ~RecordingHost() override;

  // Waits for every file given to the pool; reports a write that failed there.
  void finish();

  void key_wait_started(platform::Machine& pc) override;
  void routine_returned(platform::Machine& pc) override;
  void picture_shown(platform::Machine& pc, std::string_view host_name, std::string_view dos_name) override;
  void note(std::string_view text) override { display_.note(text); }
  void idle(platform::Machine& pc, int max_ms, bool wait_has_limit) override;

  // Whether a file could not be written (told once, on the warnings' stream).
  bool failed() const { return warned_; }

 private:
  void save(const platform::Machine& pc, const std::filesystem::path& path);
  void save_in_pool(Screen screen, const std::filesystem::path& path);
  void warn(const std::filesystem::path& path);
  void report_late_failures();

  Display& display_;
  std::optional<std::filesystem::path> screenshots_;
  std::optional<std::filesystem::path> pictures_;
  frontend::TextOut& warnings_;
  int screenshot_count_ = 0;
  bool warned_ = false;

  WorkerPool* pool_;
  std::mutex mutex_;                                // guards the two below, shared with the pool
  std::set<std::filesystem::path> in_pool_;         // files the pool is still writing
  std::vector<std::filesystem::path> late_failed_;  // written in the pool, not completely
};

// "BILD.png" for BILD.PCX, "NAME.png" for NAME, "my photo.png" for "my photo.pcx"; never a path
// outside the directory it goes to.
std::string png_name_for(std::string_view picture_name);
// "0001.png" for the first screenshot.
std::string screenshot_name(int number);

}  // namespace host
