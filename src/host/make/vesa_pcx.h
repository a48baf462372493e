#pragma once
#include "display/mode_table.h"
#include "platform/machine.h"
#include "platform/routine.h"

// PCX files of the VESA modes, which the DOS program's writer does not save: the picture maker
// writes them itself, as version 5 of the screen's size with the writer's own line code, so
// that the reader in the same mode and every other PCX reader show the same pixels.
namespace host {

// Whether the maker writes the PCX files of the mode itself.
bool makes_own_pcx(const display::ModeGeometry& geometry);

// Saves the screen of the current VESA mode (argument 1, a DOS name): 256-colour modes as 8 bits
// in one plane with the 256-colour block, 16-colour modes as 1 bit in four planes with the
// colours in the header. False when the screen is in no VESA mode or a DOS call fails.
bool save_vesa_pcx(platform::Machine& pc, platform::Args args);

}  // namespace host
