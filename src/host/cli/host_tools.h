#pragma once
#include "host/common/messages.h"
#include "host/options/options.h"

// The host tools: jobs on host files done instead of the DOS program (identification, PNG
// copies, thumbnails). Results go to standard output or to files, messages through `messages`.
namespace host {

// Runs --identify, --view, --to-png or --thumbnail on the options' words; answers the exit code.
int run_host_tool(const Options& options, Messages& messages);

}  // namespace host
