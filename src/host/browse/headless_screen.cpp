/*
 * A timed wait in a slide show sleeps and returns a default event; any other wait, a negative
 * timeout included, reports Closed.
 */
#include "host/browse/headless_screen.h"

#include <thread>

namespace host::browse {

BrowseEvent HeadlessScreen::wait(int timeout_ms) {
  BrowseEvent e;
  if (slide_show_ && timeout_ms >= 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(timeout_ms));
    return e;
  }
  e.kind = BrowseEvent::Kind::Closed;
  return e;
}

}  // namespace host::browse
