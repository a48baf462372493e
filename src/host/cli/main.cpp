#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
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

// A standard stream the program was started without is taken by /dev/null, read-only: the first
// file the program opens would otherwise get its number and receive its text (a message in the
// middle of a PNG file), and writes to it still fail, so that the exit status tells.
void keep_standard_streams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int null = ::open("/dev/null", O_RDONLY);
    if (null >= 0 && null != fd) {
      ::dup2(null, fd);
      ::close(null);
    }
  }
}

// A run whose results did not reach standard output failed, whatever else went well.
int checked_output(int code, frontend::TextOut& out, frontend::TextOut& err) {
  int failure = out.failure();
  if (::close(STDOUT_FILENO) != 0 && failure == 0 && errno != EBADF) failure = errno;
  if (failure == 0) return code;
  err << std::string("mavrok: standard output: ") + std::strerror(failure) + '\n';
  return std::max(code, 1);
}

// A host-side job instead of the DOS program.
int run_tool(const host::Options& options, host::Messages& messages) {
  if (options.tool == host::HostTool::Make) {
    host::make_command(options, messages);
    return messages.exit_code();
  }
  return host::run_host_tool(options, messages);
}

int run(const std::vector<std::string>& arguments, frontend::TextOut& out, frontend::TextOut& err) {
  const host::ParsedOptions parsed = host::parse_options(arguments);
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

}  // namespace

int main(int argc, char** argv) {
  keep_standard_streams();
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  frontend::TextOut& out = frontend::TextOut::standard_output();
  frontend::TextOut& err = frontend::TextOut::standard_error();
  return checked_output(run(arguments, out, err), out, err);
}
