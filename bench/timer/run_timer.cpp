// run_timer: times commands run one after another, alternating, and prints per command the
// median wall time, the spread (first and third quartile) and the peak memory of its largest
// process (children of a shell pipeline included).
//   run_timer RUNS LABEL -- COMMAND... [--- LABEL -- COMMAND...]...
// A command of one word containing '|' or a space is given to /bin/sh -c.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Command {
  std::string label;
  std::vector<std::string> argv;
  std::vector<double> ms;
  long peak_kb = 0;
};

struct Sample {
  double ms = 0;
  long peak_kb = 0;
  bool ok = false;
};

[[noreturn]] void exec_command(const std::vector<std::string>& words) {
  std::vector<std::string> argv = words;
  if (argv.size() == 1 && argv[0].find_first_of("| ><;") != std::string::npos) argv = {"/bin/sh", "-c", words[0]};
  std::vector<char*> c;
  for (std::string& w : argv) c.push_back(w.data());
  c.push_back(nullptr);
  const int null = ::open("/dev/null", O_WRONLY);
  if (null >= 0) {
    ::dup2(null, 1);
    ::dup2(null, 2);
  }
  ::execvp(c[0], c.data());
  std::_Exit(127);
}

// A helper process runs the command, so that its children's peak memory is this command's alone.
Sample run_once(const std::vector<std::string>& argv) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  const pid_t helper = ::fork();
  if (helper == 0) {
    ::close(fds[0]);
    Sample s;
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) exec_command(argv);
    int status = 0;
    ::waitpid(child, &status, 0);
    s.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    s.peak_kb = usage.ru_maxrss;
    s.ok = WIFEXITED(status) && WEXITSTATUS(status) != 127;
    if (::write(fds[1], &s, sizeof s) != sizeof s) std::_Exit(1);
    std::_Exit(0);
  }
  ::close(fds[1]);
  Sample s;
  if (::read(fds[0], &s, sizeof s) != sizeof s) s = {};
  ::close(fds[0]);
  ::waitpid(helper, nullptr, 0);
  return s;
}

double quantile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  const double at = q * double(v.size() - 1);
  const size_t lo = size_t(at);
  const size_t hi = std::min(lo + 1, v.size() - 1);
  return v[lo] + (v[hi] - v[lo]) * (at - double(lo));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: run_timer RUNS LABEL -- COMMAND... [--- LABEL -- COMMAND...]...\n");
    return 2;
  }
  const int runs = std::max(1, std::atoi(argv[1]));
  std::vector<Command> commands;
  for (int i = 2; i < argc;) {
    Command c;
    c.label = argv[i++];
    if (i < argc && std::strcmp(argv[i], "--") == 0) ++i;
    while (i < argc && std::strcmp(argv[i], "---") != 0) c.argv.push_back(argv[i++]);
    if (i < argc) ++i;
    if (!c.argv.empty()) commands.push_back(c);
  }
  for (Command& c : commands) run_once(c.argv);  // warm the caches once
  for (int r = 0; r < runs; ++r) {
    for (Command& c : commands) {
      const Sample s = run_once(c.argv);
      if (!s.ok) {
        std::fprintf(stderr, "run_timer: %s did not run\n", c.label.c_str());
        return 1;
      }
      c.ms.push_back(s.ms);
      c.peak_kb = std::max(c.peak_kb, s.peak_kb);
    }
  }
  for (const Command& c : commands) {
    std::printf("%s\t%.2f\t%.2f\t%.2f\t%ld\n", c.label.c_str(), quantile(c.ms, 0.5), quantile(c.ms, 0.25),
                quantile(c.ms, 0.75), c.peak_kb);
  }
  return 0;
}
