#pragma once
#include "platform/regs.h"

namespace platform {

class Machine;

// The video BIOS (INT 10h, with the VESA functions) and the print-screen service (INT 5).
// It reaches the adapter only through ports and memory, as a real BIOS does.
class VideoBios {
 public:
  explicit VideoBios(Machine& pc);
  ~VideoBios();
  // Power-on: vectors, BIOS data area, ROM character patterns, the start mode (3; 7 on Hercules).
  void power_on();
  void int10(Regs& r);
  void int5();

 private:
  Machine& pc_;
};

}  // namespace platform
