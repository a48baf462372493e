#pragma once
#include <cstdint>

#include "platform/regs.h"

namespace platform {

class Machine;

// DOS services (INT 21h) over the host directory of MachineOptions::dos_root.
class Dos {
 public:
  explicit Dos(Machine& pc);
  ~Dos();
  void int21(Regs& r);

 private:
  Machine& pc_;
};

}  // namespace platform
