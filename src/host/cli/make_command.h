#pragma once
#include "host/common/messages.h"
#include "host/options/options.h"

namespace host {

// --make as the options ask: the images are the words; --mode is needed; the made screens are
// shown on the display unless --batch or --display=none.
void make_command(const Options& options, Messages& messages);

}  // namespace host
