/*
 * Binds to the machine passed in; int10 returns with the caller's registers unchanged.
 */
#include "platform/video_bios.h"

#include "platform/machine.h"

namespace platform {

VideoBios::VideoBios(Machine& pc) : pc_(pc) {}
VideoBios::~VideoBios() = default;
void VideoBios::power_on() {}
void VideoBios::int10(Regs&) {}
void VideoBios::int5() {}

}  // namespace platform
