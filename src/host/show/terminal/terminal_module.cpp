// The terminal display as a module the program loads when it draws pictures on the terminal.
#include "host/common/display_host.h"
#include "host/show/terminal/browser_terminal.h"

extern "C" __attribute__((visibility("default"))) host::Display* mavrok_open_terminal() {
  return host::make_terminal_host().release();
}

// The picture browser on the terminal (--view).
extern "C" __attribute__((visibility("default"))) host::BrowserScreen* mavrok_open_browser_terminal() {
  return host::BrowserTerminal::open().release();
}
