/*
 * Starts a program in a child process with redirected standard streams and hands back its exit
 * code, output and peak memory. run_program prepares stream files or a pseudo-terminal, forks, and
 * polls until the child ends or its time is up; exec_child, on the child's side, wires the
 * descriptors, adjusts user and environment, and executes the program. A child that cannot be set
 * up shows as exit code 126 or 127, while a failed fork or terminal leaves the result at its
 * defaults.
 */
#include "support/run_program.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "support/command.h"
#include "support/temp_dir.h"

namespace test_support {

std::filesystem::path mavrok_binary() {
  // The variable wins without a look at whether the file is there.
  if (const char* dir = std::getenv("MAVROK_BINARY_DIR")) return std::filesystem::path(dir) / "mavrok";
  // Run by hand: the program stands beside the test program or one directory above it.
  std::error_code ec;
  const std::filesystem::path here = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
  for (const std::filesystem::path& dir : {here, here.parent_path()}) {
    if (std::filesystem::exists(dir / "mavrok", ec)) return dir / "mavrok";
  }
  return std::filesystem::absolute("build/mavrok", ec);
}

namespace {

constexpr uid_t kNobody = 65534;

std::string slurp(const std::filesystem::path& path) {
  std::vector<uint8_t> bytes = read_file(path);
  return std::string(bytes.begin(), bytes.end());
}

// A pseudo-terminal: the master stays with the test, the child writes to the slave.
struct Terminal {
  int master = -1;
  std::string slave_name;
  bool open() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    // The slave can be opened by name once grantpt and unlockpt have both succeeded.
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return false;
    const char* name = ptsname(master);
    if (!name) return false;
    slave_name = name;
    const winsize size{25, 80, 0, 0};
    return ioctl(master, TIOCSWINSZ, &size) == 0;
  }
  ~Terminal() {
    if (master >= 0) close(master);
  }
  // Whatever the terminal has received so far, without waiting.
  void drain(std::string& into) const {
    char buf[4096];
    for (;;) {
      pollfd p{master, POLLIN, 0};
      // A hang-up with no data left has POLLIN clear, so it ends the loop instead of spinning.
      if (poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN)) return;
      const ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) return;
      into.append(buf, size_t(n));
    }
  }
};

void drop_root() {
  if (geteuid() != 0) return;
  // The user goes last: once setuid has given up root, the groups can no longer be changed.
  if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(126);
}

[[noreturn]] void exec_child(const std::filesystem::path& program, const std::vector<std::string>& args,
                             const std::filesystem::path& cwd, const std::string& out, const std::string& err,
                             const RunSettings& settings) {
  const bool terminal = settings.errors_on_terminal || settings.output_on_terminal;
  int in_fd = open("/dev/null", O_RDONLY);
  // The terminal's slave exists already, so it is opened without creating or truncating.
  int err_fd = open(err.c_str(), O_WRONLY | (terminal ? 0 : O_CREAT | O_TRUNC), 0600);
  const std::string& out_file = settings.output_to.empty() ? out : settings.output_to;
  int out_fd = settings.output_on_terminal ? dup(err_fd) : open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // _exit skips the exit handlers and the stdio buffers that fork copied from the test program.
  if (in_fd < 0 || out_fd < 0 || err_fd < 0 || chdir(cwd.c_str()) != 0) _exit(127);
  dup2(in_fd, 0);
  dup2(out_fd, 1);
  dup2(err_fd, 2);
  // A descriptor from 0 to 2 is itself a standard stream here and has to stay open.
  for (int fd : {in_fd, out_fd, err_fd})
    if (fd > 2) close(fd);
  if (settings.output_closed) close(1);
  // This follows the opens and the chdir, which may need the rights given up here.
  if (settings.unprivileged) drop_root();
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  // putenv keeps the pointer, not a copy; the strings in settings live until execv replaces the
  // process.
  for (const std::string& setting : settings.environment) putenv(const_cast<char*>(setting.c_str()));
  std::vector<char*> argv;
  std::string program_name = program.string();
  argv.push_back(program_name.data());
  std::vector<std::string> copies(args);
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  execv(program_name.c_str(), argv.data());
  _exit(127);
}

}  // namespace

ProgramResult run_program(const std::filesystem::path& program, const std::vector<std::string>& args,
                          const std::filesystem::path& cwd, const RunSettings& settings) {
  TempDir streams;
  const std::string out = (streams / "stdout").string();
  std::string err = (streams / "stderr").string();
  ProgramResult result;
  Terminal terminal;
  const bool on_terminal = settings.errors_on_terminal || settings.output_on_terminal;
  if (on_terminal) {
    if (!terminal.open()) return result;
    err = terminal.slave_name;
  }
  const pid_t pid = fork();
  if (pid < 0) return result;
  if (pid == 0) exec_child(program, args, cwd, out, err, settings);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(settings.timeout_s);
  int status = 0;
  for (;;) {
    // Emptied on each pass, since a child that fills the terminal's buffer would block in its
    // write and run into the timeout.
    if (on_terminal) terminal.drain(result.err);
    rusage usage{};
    const pid_t done = wait4(pid, &status, WNOHANG, &usage);
    if (done == pid) {
      result.peak_memory_kb = usage.ru_maxrss;
      break;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      reap_within(pid, 10000, &status);
      result.timed_out = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (!result.timed_out && WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (!settings.output_on_terminal) result.out = slurp(out);
  if (on_terminal) {
    // Picks up what the child wrote between the last pass and its end.
    terminal.drain(result.err);
  } else {
    result.err = slurp(err);
  }
  return result;
}

}  // namespace test_support
