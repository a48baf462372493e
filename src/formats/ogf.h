#pragma once
#include "platform/machine.h"
#include "platform/routine.h"

namespace formats {

bool RESTOGF(platform::Machine& pc, platform::Args args);
bool SAVEOGF(platform::Machine& pc, platform::Args args);

}  // namespace formats
