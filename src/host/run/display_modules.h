#pragma once
#include <memory>
#include <string>

#include "host/browse/browser_screen.h"
#include "host/common/display_host.h"

// The window and the terminal display live in modules of their own (mavrok-window.so,
// mavrok-terminal.so), loaded only by a run that shows something: a run without a display
// never loads SDL2 or libchafa and starts in a fraction of the time.
namespace host {

// Whether a window system is named in the environment (DISPLAY or WAYLAND_DISPLAY).
bool window_system_reachable();

// The display, or nullptr with the reason in *why: no module installed, or the display's own
// refusal (no window system reachable, no terminal) with *why left empty.
std::unique_ptr<Display> load_window_host(std::string* why);
std::unique_ptr<Display> load_terminal_host(std::string* why);
// The picture browser's screens (--view), from the same modules.
std::unique_ptr<BrowserScreen> load_browser_window(std::string* why);
std::unique_ptr<BrowserScreen> load_browser_terminal(std::string* why);

}  // namespace host
