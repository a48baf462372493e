#pragma once
#include <string_view>

#include "platform/machine.h"

// The Videomodus word: how the program reads it and sets the mode it names.
namespace frontend {

// Does the word ask for Hercules graphics: does it begin with "HG", its letters taken as capitals?
bool asks_for_hercules_graphics(std::string_view word);

// The mode of a number: a VESA mode (256 to 262) when ISVESA answers true, else the BIOS mode;
// ISVESA is asked whatever the number.
void set_mode_number(platform::Machine& pc, double n);

// Sets the mode the word names, as the program does at its start: Hercules graphics (GRAPHMODE)
// when the word asks for it and GMODE answers 7, else the mode of the number the word begins
// with (0 for a word without one). GMODE is asked whatever the word. Answers whether the
// monochrome card is in graphics.
bool set_mode_word(platform::Machine& pc, std::string_view word);

}  // namespace frontend
