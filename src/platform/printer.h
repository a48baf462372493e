#pragma once
#include "platform/frame.h"

namespace platform {

// Where the print-screen service sends the screen. The host attaches one, as it does the clock;
// a machine without one has no printer, and every print fails.
class Printer {
 public:
  virtual ~Printer() = default;
  // One page, the screen as the monitor shows it; false when it was not printed.
  virtual bool print(const Frame& page) = 0;
};

}  // namespace platform
