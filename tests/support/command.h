#pragma once
#include <sys/types.h>

#include <functional>
#include <string>

namespace test_support {

// How long a helper tool of the tests (an X tool, tmux, ldd) may take before it counts as hung.
constexpr int kCommandLimitMs = 20000;

struct CommandResult {
  std::string out;
  int status = -1;  // the exit status; -1 when ended by a signal or the time limit
  bool timed_out = false;
};

// Runs a shell command with its standard output captured and its standard input on /dev/null.
// The command runs in a process group of its own: at the time limit the whole group is killed.
CommandResult run_command(const std::string& command, int limit_ms = kCommandLimitMs);

// The command's standard output; status gets its exit status.
std::string shell(const std::string& command, int* status = nullptr, int limit_ms = kCommandLimitMs);

// Ends a child: waits up to grace_ms for it to end by itself after SIGTERM, then kills it. The
// child is always reaped; answers its wait status.
int end_child(pid_t pid, int grace_ms);

// Polls until the condition holds or timeout_ms have passed; answers whether it held.
bool eventually(const std::function<bool()>& condition, int timeout_ms = 8000);

// Waits up to limit_ms for the child to end; true (and the wait status) once it has.
bool reap_within(pid_t pid, int limit_ms, int* wait_status);

}  // namespace test_support
