// The terminal display as a module the program loads when it draws pictures on the terminal.
#include "host/common/display_host.h"

extern "C" __attribute__((visibility("default"))) host::Display* mavrok_open_terminal() {
  return host::make_terminal_host().release();
}
