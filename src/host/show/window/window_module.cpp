// The window display as a module the program loads when it shows pictures in a window.
#include "host/common/display_host.h"
#include "host/show/window/browser_window.h"

extern "C" __attribute__((visibility("default"))) host::Display* mavrok_open_window() {
  return host::make_window_host().release();
}

// The picture browser's window (--view).
extern "C" __attribute__((visibility("default"))) host::BrowserScreen* mavrok_open_browser_window() {
  return host::BrowserWindow::open().release();
}
