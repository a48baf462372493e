#pragma once
#include <string>

#include "platform/machine.h"

namespace test_support {

// The characters of a text row as they stand in text-mode video memory (B000 in mode 7, else
// B800), trailing blanks cut off.
std::string text_row(platform::Machine& pc, int row);
// The BIOS's current video mode byte.
int bios_mode(platform::Machine& pc);

}  // namespace test_support
