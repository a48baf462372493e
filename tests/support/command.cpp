/*
 * Runs shell commands and ends child processes, with a time limit on each wait. run_command forks
 * a shell, then alternates between reading its pipe and polling for its exit, so neither a full
 * pipe nor a silent command can stall it. reap_within is the shared bounded wait, used after kills
 * here and by end_child.
 */
#include "support/command.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

namespace test_support {
namespace {

using Clock = std::chrono::steady_clock;

// Stops at 0, because poll takes a negative timeout as waiting without end.
int ms_left(Clock::time_point until) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
  return left > 0 ? int(left) : 0;
}

enum class Read { Nothing, Some, End };

// Reads what the pipe holds, waiting up to wait_ms for something to arrive.
Read read_some(int fd, std::string& into, int wait_ms) {
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, wait_ms) <= 0) return Read::Nothing;
  char buffer[4096];
  const ssize_t n = ::read(fd, buffer, sizeof buffer);
  // A read error counts as the end of the pipe too, so the caller stops polling it.
  if (n <= 0) return Read::End;
  into.append(buffer, size_t(n));
  return Read::Some;
}

}  // namespace

bool reap_within(pid_t pid, int limit_ms, int* wait_status) {
  const auto until = Clock::now() + std::chrono::milliseconds(limit_ms);
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    // An error other than EINTR, such as no such child, also counts as ended, since waiting longer
    // could not help; the status is then -1.
    if (done == pid || (done < 0 && errno != EINTR)) {
      if (wait_status) *wait_status = done == pid ? status : -1;
      return true;
    }
    if (Clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

int end_child(pid_t pid, int grace_ms) {
  int status = -1;
  // kill would take 0 or a negative pid as a process group, so these never reach it.
  if (pid <= 0) return status;
  ::kill(pid, SIGTERM);
  if (reap_within(pid, grace_ms, &status)) return status;
  ::kill(pid, SIGKILL);
  // A killed process ends at once unless it is stuck in the kernel; even then the wait is bounded.
  reap_within(pid, 10000, &status);
  return status;
}

CommandResult run_command(const std::string& command, int limit_ms) {
  CommandResult result;
  int out[2];
  // Close-on-exec drops both pipe ends in the shell; the copy that dup2 puts on standard output
  // does not inherit the flag and stays open.
  if (::pipe2(out, O_CLOEXEC) != 0) return result;
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(out[0]);
    ::close(out[1]);
    return result;
  }
  if (pid == 0) {
    ::setpgid(0, 0);
    const int null = ::open("/dev/null", O_RDONLY);
    if (null >= 0) ::dup2(null, STDIN_FILENO);
    ::dup2(out[1], STDOUT_FILENO);
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::setpgid(pid, pid);  // also here, so that the group exists before any kill below
  ::close(out[1]);
  const auto until = Clock::now() + std::chrono::milliseconds(limit_ms);
  int status = 0;
  bool ended = false, open = true;
  while (!ended && Clock::now() < until) {
    if (open) {
      // Waits at most 10 ms per turn, so that the shell's exit is noticed even while the pipe
      // stays quiet.
      open = read_some(out[0], result.out, std::min(10, ms_left(until))) != Read::End;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ended = ::waitpid(pid, &status, WNOHANG) == pid;
  }
  // A daemon the command started may hold the pipe open: take only what is already there.
  while (ended && open && read_some(out[0], result.out, 0) == Read::Some) {}
  ::close(out[0]);
  // The negative pid below addresses the whole group, so what the shell started dies with it;
  // result.status keeps its -1.
  if (!ended) {
    ::kill(-pid, SIGKILL);
    reap_within(pid, 10000, &status);
    result.timed_out = true;
    return result;
  }
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

bool eventually(const std::function<bool()>& condition, int timeout_ms) {
  const auto until = Clock::now() + std::chrono::milliseconds(timeout_ms);
  do {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (Clock::now() < until);
  // One last check after the deadline catches a condition that came true during the final sleep.
  return condition();
}

std::string shell(const std::string& command, int* status, int limit_ms) {
  CommandResult r = run_command(command, limit_ms);
  if (status) *status = r.status;
  return r.out;
}

}  // namespace test_support
