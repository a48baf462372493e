#pragma once
#include "platform/machine.h"
#include "platform/routine.h"

// Switching the display into and out of the picture modes, and the questions the front end asks.
namespace display {

void GRAPHMODE(platform::Machine& pc, platform::Args args);
void TEXTMODE(platform::Machine& pc, platform::Args args);
void HERCCLS(platform::Machine& pc, platform::Args args);
void VIMODE(platform::Machine& pc, platform::Args args);
int GMODE(platform::Machine& pc, platform::Args args);
bool ISVESA(platform::Machine& pc, platform::Args args);
void SVESAMODE(platform::Machine& pc, platform::Args args);
bool ISHGMODE(platform::Machine& pc, platform::Args args);
void SCRNPRNT(platform::Machine& pc, platform::Args args);

// The light-pen test that tells whether a Hercules card in BIOS mode 7 runs graphics.
bool hercules_graphics_test(platform::Machine& pc);
// ISVESA's reading of AX after 4F00h: AL = 4Fh says a VESA BIOS answered; AH is not looked at.
bool is_vesa_answer(uint16_t ax);

}  // namespace display
