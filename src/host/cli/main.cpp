#include <string>
#include <vector>

#include "host/cli/host_tools.h"
#include "host/cli/make_command.h"
#include "host/common/messages.h"
#include "host/common/shown_name.h"
#include "host/options/options.h"
#include "host/run/program.h"

#ifndef MAVROK_VERSION
#define MAVROK_VERSION "0"
#endif

namespace {

// A host-side job instead of the DOS program.
int run_tool(const host::Options& options, host::Messages& messages) {
  if (options.tool == host::HostTool::Make) {
    host::make_command(options, messages);
    return messages.exit_code();
  }
  return host::run_host_tool(options, messages);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const host::ParsedOptions parsed = host::parse_options(arguments);
  frontend::TextOut& out = frontend::TextOut::standard_output();
  frontend::TextOut& err = frontend::TextOut::standard_error();
  host::Messages messages(err, parsed.options.quiet);
  if (!parsed.error.empty()) {
    err << "mavrok: " + host::shown_name(parsed.error) + '\n';  // it quotes the word
    return 2;
  }
  if (parsed.options.help) {
    out << host::help_text();
    return 0;
  }
  if (parsed.options.version) {
    out << "mavrok " MAVROK_VERSION "\n";
    return 0;
  }
  if (parsed.options.tool != host::HostTool::None) return run_tool(parsed.options, messages);
  return host::run(parsed.options, out, err);
}
