#pragma once
#include <memory>
#include <string>

#include "frontend/text_out.h"
#include "host/common/display_host.h"
#include "host/options/options.h"
#include "platform/machine.h"

namespace host {

struct OpenedDisplay {
  std::unique_ptr<Display> host;
  bool on_terminal = false;  // draws on the terminal of standard output
};

// The display asked for; no host (with the reason in *why) when an explicit choice cannot be had.
OpenedDisplay open_display(DisplayChoice choice, std::string* why);

// One run of the DOS program on a modelled PC as the options ask: the display, the scripted keys,
// screenshots and picture copies. Answers the exit code: the DOS program's, 2 when the display
// or a directory asked for cannot be had, 1 after a fault of the host itself. The usage text
// goes to `out`, messages to `err`.
int run(const Options& options, frontend::TextOut& out, frontend::TextOut& err);

// The line that says a shell has expanded an unquoted pattern (a file name where the picture
// type belongs), or "" when the words look as meant.
std::string shell_expansion_hint(const std::vector<std::string>& words);

}  // namespace host
