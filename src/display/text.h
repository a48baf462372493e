#pragma once
#include "platform/machine.h"
#include "platform/routine.h"

// Text drawn over a shown picture.
namespace display {

// row, column, display page, attribute, text: through the video BIOS, any BIOS mode.
void XWRISTR(platform::Machine& pc, platform::Args args);
// row, column, text: 8 x 8 cells straight into Hercules graphics page 0.
void HWRISTR(platform::Machine& pc, platform::Args args);

}  // namespace display
