#pragma once
#include <memory>
#include <string>
#include <vector>

#include "frontend/run_report.h"
#include "platform/dos/clock.h"
#include "platform/machine.h"
#include "support/temp_dir.h"

namespace test_support {

// A console that records what the program did at its key waits and pictures, and answers an
// unlimited wait with no key left by Esc (a wait with a display time sleeps on the PC's clock).
class ScriptHost : public platform::ConsoleHost, public frontend::RunReport {
 public:
  struct Wait {
    int bios_mode;
    std::vector<std::string> rows;  // the 25 text rows, when the mode is a text mode
    size_t pictures_so_far;         // how many pictures had been shown
  };

  void key_wait_started(platform::Machine& pc) override;
  void picture_read(platform::Machine&, const frontend::PictureStep& step, bool answer) override {
    if (answer) shown.push_back(step.name);
  }
  void idle(platform::Machine& pc, int max_ms, bool wait_has_limit) override;

  bool keep_frames = false;  // keep the screen of every wait in frames
  std::vector<platform::Frame> frames;
  std::vector<Wait> waits;
  std::vector<std::string> shown;
  int idle_calls = 0;
};

// A machine over a temporary DOS directory with a manual clock and a ScriptHost.
struct TestPc {
  explicit TestPc(platform::Profile profile = platform::Profile::Svga, platform::TimeOfDay start = {12, 0, 0, 0});
  TempDir dir;
  std::shared_ptr<platform::ManualClock> clock;
  ScriptHost host;
  std::unique_ptr<platform::Machine> pc;

  // Types the keys (ordinary characters; use type_extended for scan codes).
  void type(const std::string& keys);
  void type_extended(uint8_t scan_code);
  std::filesystem::path file(const std::string& name) const { return dir.path() / name; }
};

}  // namespace test_support
