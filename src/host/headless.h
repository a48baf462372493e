#pragma once
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/display_host.h"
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
// <screenshots>/0001.png, 0002.png ...; each shown picture it saves as <pictures>/<name>.png.
// Everything else goes on to the display it wraps.
class RecordingHost final : public Display {
 public:
  RecordingHost(Display& display, std::optional<std::filesystem::path> screenshots,
                std::optional<std::filesystem::path> pictures, std::ostream& warnings);

  void key_wait_started(platform::Machine& pc) override;
  void routine_returned(platform::Machine& pc) override;
  void picture_shown(platform::Machine& pc, std::string_view dos_name) override;
  void note(std::string_view text) override { display_.note(text); }
  void idle(platform::Machine& pc, int max_ms, bool wait_has_limit) override;

  int screenshots_taken() const { return screenshot_count_; }

 private:
  void save(const platform::Machine& pc, const std::filesystem::path& path);

  Display& display_;
  std::optional<std::filesystem::path> screenshots_;
  std::optional<std::filesystem::path> pictures_;
  std::ostream& warnings_;
  int screenshot_count_ = 0;
  bool warned_ = false;
};

// "BILD.png" for BILD.PCX, "NAME.png" for NAME; never a path outside the directory it goes to.
std::string png_name_for(std::string_view dos_name);
// "0001.png" for the first screenshot.
std::string screenshot_name(int number);

}  // namespace host
