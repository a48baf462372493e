/*
 * Starts a program with fork and exec, then follows it by its pid and wait status. The constructor
 * returns at once in the parent, while the child sets up its streams, directory and environment
 * before exec. running() polls without blocking and records the reaping, and both wait_exit and
 * the destructor go through it.
 */
#include "support/child_process.h"

#include "support/command.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace test_support {

ChildProcess::ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                           const std::filesystem::path& cwd, const std::vector<std::string>& environment,
                           const std::filesystem::path& errors) {
  pid_ = ::fork();
  if (pid_ != 0) return;
  int null = ::open("/dev/null", O_RDWR);
  int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // A failed setup ends the child with 127, the same code as a failed exec, so wait_exit reports
  // both alike.
  if (null < 0 || err < 0 || ::chdir(cwd.c_str()) != 0) ::_exit(127);
  ::dup2(null, 0);
  ::dup2(null, 1);
  ::dup2(err, 2);
  for (const std::string& e : environment) {
    // Splits at the first '=', so "A=b=c" sets A to "b=c"; an entry without '=' is skipped.
    size_t eq = e.find('=');
    if (eq != std::string::npos) ::setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
  }
  std::vector<std::string> copies(args);
  std::string name = program.string();
  std::vector<char*> argv{name.data()};
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  ::execv(name.c_str(), argv.data());
  ::_exit(127);
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0 && running()) {
    ::kill(pid_, SIGKILL);
    reap_within(pid_, 10000, &status_);
  }
}

bool ChildProcess::running() {
  if (pid_ <= 0 || reaped_) return false;
  // A wait status can be collected only once, and the pid may then be reused, so reaped_ stops
  // further calls.
  if (::waitpid(pid_, &status_, WNOHANG) == pid_) reaped_ = true;
  return !reaped_;
}

std::optional<int> ChildProcess::wait_exit(int timeout_ms) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (running() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!reaped_ || !WIFEXITED(status_)) return std::nullopt;
  return WEXITSTATUS(status_);
}

}  // namespace test_support
