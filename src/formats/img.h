#pragma once
#include "platform/machine.h"
#include "platform/routine.h"

// GEM bit images of the one-bit screens: CGA modes 4 to 6 (640 x 200, stored as the video bytes
// stand, also in the four-colour modes) and Hercules graphics page 0 (720 x 348). A 16-byte
// big-endian header, then one uncompressed bit-string record (0x80, count, bytes) per line.
// Files from other programs (solid runs, pattern runs, line repetition, several planes, other
// sizes) are decoded and drawn from the top left, plane 0 only, cut to the screen.
namespace formats {

// Shows an IMG file (argument 1, a DOS name) on a CGA graphics or Hercules graphics screen.
bool RESTIMG(platform::Machine& pc, platform::Args args);
// Saves the CGA graphics or Hercules graphics screen as an IMG file.
bool SAVEIMG(platform::Machine& pc, platform::Args args);

}  // namespace formats
