#pragma once
#include <sys/types.h>

#include <filesystem>
#include <string>

#include "platform/frame.h"

namespace test_support {

// Whether a program of that name is on the PATH.
bool have_program(const std::string& name);

// Whether a program is linked with a shared library of that name (libSDL2, libchafa): whether it
// was built with the window or the terminal display.
bool program_links(const std::filesystem::path& program, const std::string& library);

// Runs a shell command, returns its standard output; status gets the exit status.
std::string shell(const std::string& command, int* status = nullptr);

// A virtual X server (Xvfb) on a display number it picks itself, ended with the object.
class VirtualDisplay {
 public:
  explicit VirtualDisplay(int width = 1024, int height = 768);
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  bool ok() const { return !name_.empty(); }
  const std::string& name() const { return name_; }  // ":N"
  // A shell command run with this display as DISPLAY.
  std::string run(const std::string& command, int* status = nullptr) const;

  // The id (decimal) of the first window whose title begins with the prefix, waiting up to
  // timeout_ms; empty when none appears.
  std::string find_window(const std::string& title_prefix, int timeout_ms = 10000) const;
  std::string window_title(const std::string& id) const;
  // Gives the window the keyboard focus and types the keys (xdotool key names).
  void send_keys(const std::string& id, const std::string& keys) const;
  // Asks the window to close, as a window manager's close button does (WM_DELETE_WINDOW); false
  // when that cannot be sent (no libX11).
  bool request_close(const std::string& id) const;
  // The window's contents (ImageMagick import).
  platform::Frame capture(const std::string& id, const std::filesystem::path& scratch_png) const;

 private:
  pid_t pid_ = -1;
  std::string name_;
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
