#pragma once
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

// A program running beside the test, with extra environment variables, its standard input and
// output on /dev/null and its standard error on /dev/null or a file. Killed with the object when
// still running.
class ChildProcess {
 public:
  ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
               const std::filesystem::path& cwd, const std::vector<std::string>& environment = {},
               const std::filesystem::path& errors = "/dev/null");
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  // The exit code once the program ends within timeout_ms; none when it is still running or
  // ended by a signal.
  std::optional<int> wait_exit(int timeout_ms);
  bool running();

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  int status_ = 0;
};

}  // namespace test_support
