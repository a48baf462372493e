#pragma once
#include "platform/machine.h"
#include "platform/routine.h"

namespace formats {

// Shows a PCX file (argument 1, a DOS name) in the adapter's current mode.
bool RESTPCX(platform::Machine& pc, platform::Args args);
// Saves the screen of the current BIOS graphics mode as a version-5 PCX file.
bool SAVEPCX(platform::Machine& pc, platform::Args args);

}  // namespace formats
