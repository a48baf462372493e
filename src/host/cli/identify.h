#pragma once
#include "host/common/messages.h"
#include "host/options/options.h"

namespace host {

// --identify on the options' words: for each file a line of five tab-separated fields on standard
// output, the path as host/common/shown_name.h shows it; with --json one JSON array of an object a
// file instead, the path exact. Answers the exit code: 1 when a file was not placed.
int identify(const Options& options, Messages& messages);

}  // namespace host
