#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace test_support {

struct ProgramResult {
  int exit_code = -1;  // -1 when the program did not end normally (signal, timeout)
  std::string out;
  std::string err;
  bool timed_out = false;
  long peak_memory_kb = 0;  // the most memory the program held at once (its maximum resident set)
};

struct RunSettings {
  int timeout_s = 60;
  // Standard error on a pseudo-terminal (80 x 25); err then holds what the terminal received.
  bool errors_on_terminal = false;
  // Standard output too on that terminal, as in a user's shell; out stays empty.
  bool output_on_terminal = false;
  // Run as the user nobody when the tests run as root, so that file permissions hold.
  bool unprivileged = false;
  // Standard output to this file (/dev/full) instead of a captured one, or closed.
  std::string output_to{};
  bool output_closed = false;
  // NAME=VALUE settings added to the environment.
  std::vector<std::string> environment{};
};

// build/mavrok: in MAVROK_BINARY_DIR, else beside the running test program.
std::filesystem::path mavrok_binary();

// Runs a program with its arguments in a working directory, without a window system in reach
// and without a terminal on its standard streams (unless asked); kills it after the timeout.
ProgramResult run_program(const std::filesystem::path& program, const std::vector<std::string>& args,
                          const std::filesystem::path& cwd, const RunSettings& settings);

inline ProgramResult run_program(const std::filesystem::path& program, const std::vector<std::string>& args,
                                 const std::filesystem::path& cwd, int timeout_s = 60) {
  return run_program(program, args, cwd, RunSettings{timeout_s});
}

inline ProgramResult run_mavrok(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                                const RunSettings& settings) {
  return run_program(mavrok_binary(), args, cwd, settings);
}

inline ProgramResult run_mavrok(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                                int timeout_s = 60) {
  return run_program(mavrok_binary(), args, cwd, RunSettings{timeout_s});
}

}  // namespace test_support
