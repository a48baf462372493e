// The window display as a module the program loads when it shows pictures in a window.
#include "host/common/display_host.h"

extern "C" __attribute__((visibility("default"))) host::Display* mavrok_open_window() {
  return host::make_window_host().release();
}
