#pragma once
#include "host/common/messages.h"
#include "host/options/options.h"

namespace host {

// --view: the picture browser on the options' words, in the display the options choose (a
// window, the terminal, or none: then only --keys drive it). Answers the exit code: 1 when a
// file named was no picture or could not be shown, or a PNG copy failed; 2 when the display
// asked for cannot be had.
int run_browser(const Options& options, Messages& messages);

}  // namespace host
