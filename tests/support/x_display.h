#pragma once
#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/frame.h"
#include "support/command.h"

namespace test_support {

// Whether a program of that name is on the PATH.
bool have_program(const std::string& name);

// Whether the program was built with a display module (mavrok-window.so, mavrok-terminal.so):
// the modules sit beside it.
bool has_display_module(const std::filesystem::path& program, const std::string& module);

// Why the window or the terminal display cannot be tested here (a tool missing, the program or
// its display module not built), or "" when it can.
std::string window_tests_unavailable();
std::string terminal_tests_unavailable();

// A virtual X server (Xvfb) on a display number it picks itself, ended with the object. The
// window queries go to the server directly through libX11 (loaded at run time, so that the test
// programs need no X library at link time); the X tools it runs have a time limit.
class VirtualDisplay {
 public:
  explicit VirtualDisplay(int width = 1024, int height = 768);
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  // Whether the server runs and libX11 is there to talk to it; why not otherwise.
  bool ok() const { return why_not_.empty(); }
  const std::string& why_not() const { return why_not_; }
  const std::string& name() const { return name_; }  // ":N"
  // A shell command run with this display as DISPLAY, killed after limit_ms.
  std::string run(const std::string& command, int* status = nullptr, int limit_ms = kCommandLimitMs) const;

  // The id (decimal) of the first mapped window whose title begins with the prefix, waiting up
  // to timeout_ms; empty when none appears.
  std::string find_window(const std::string& title_prefix, int timeout_ms = 10000) const;
  std::string window_title(const std::string& id) const;
  // The window's size as the server has it; {0, 0} when it is gone.
  std::pair<int, int> window_size(const std::string& id) const;
  // Gives the window the keyboard focus and types the keys (xdotool key names); false when the
  // window could not get the focus or xdotool did not finish within its limit.
  bool send_keys(const std::string& id, const std::string& keys) const;
  // Resizes the window and waits until the server has the new size.
  bool resize(const std::string& id, int width, int height) const;
  // Asks the window to close, as a window manager's close button does (WM_DELETE_WINDOW).
  bool request_close(const std::string& id) const;
  // Drops the files on the window as a file manager does: the XDND protocol from a source window
  // of the test's own, which hands over the paths as a text/uri-list. False when the window takes
  // no drop or the protocol did not finish within timeout_ms.
  bool drop_files(const std::string& id, const std::vector<std::filesystem::path>& paths,
                  int timeout_ms = 5000) const;
  // The window's contents (ImageMagick import).
  platform::Frame capture(const std::string& id, const std::filesystem::path& scratch_png) const;

 private:
  bool start_server(const std::string& number, const std::string& screen);

  pid_t pid_ = -1;
  std::string name_;
  std::string why_not_;
};

// Sends an event, over a connection of its own with no error handler of its own, to a window
// that has just been destroyed, and waits for the server's answer: the BadWindow error goes to the
// process's X error handler, Xlib's own one ending the process with status 1. False without a
// connection.
bool send_event_to_destroyed_window(const VirtualDisplay& x);

// What happens to the top-level windows of the display from the watch's making on (through a
// connection of its own): how many were mapped, and how many of those were destroyed again.
class TopLevelWatch {
 public:
  explicit TopLevelWatch(const VirtualDisplay& x);
  ~TopLevelWatch();
  TopLevelWatch(const TopLevelWatch&) = delete;
  TopLevelWatch& operator=(const TopLevelWatch&) = delete;

  struct Counts {
    int mapped = 0;
    int mapped_then_destroyed = 0;
  };
  // Everything up to now; {-1, -1} without a connection.
  Counts counts();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// How many of the frame's pixels, sampled at the centre of each, show in the 4:3 picture of a
// window capture with a colour within tolerance; the picture is the centred 4:3 rectangle.
struct FrameMatch {
  int compared = 0;
  int matching = 0;
  bool good(double fraction = 0.99) const { return compared > 0 && matching >= compared * fraction; }
};
FrameMatch match_in_window(const platform::Frame& expected, const platform::Frame& window, int tolerance = 8);

}  // namespace test_support
