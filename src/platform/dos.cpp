/*
 * Ends the program on function 0x4C and rejects every other INT 21h function.
 */
#include "platform/dos.h"

#include "platform/machine.h"

namespace platform {

Dos::Dos(Machine& pc) : pc_(pc) {}
Dos::~Dos() = default;

void Dos::int21(Regs& r) {
  if (r.ah == 0x4C) throw ProgramExit{r.al};
  r.carry = true;
  r.ax = 1;  // invalid function
}

}  // namespace platform
