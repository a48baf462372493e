#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "frontend/mavrok.h"
#include "host/png/png.h"
#include "support/pcx_fixture.h"
#include "support/run_program.h"
#include "support/script_host.h"
#include "support/temp_dir.h"

namespace e2e {

using Names = std::vector<std::string>;

// A working directory for one run of build/mavrok.
struct Run : ::testing::Test {
  test_support::TempDir dir;

  test_support::ProgramResult mavrok(const std::vector<std::string>& args, int timeout_s = 60) {
    return test_support::run_mavrok(args, dir.path(), timeout_s);
  }
  test_support::ProgramResult mavrok(const std::vector<std::string>& args, const test_support::RunSettings& settings) {
    return test_support::run_mavrok(args, dir.path(), settings);
  }
  // The run as the user nobody when the tests run as root (so that unreadable files stay
  // unreadable), in the directory opened to everyone.
  test_support::ProgramResult mavrok_unprivileged(const std::vector<std::string>& args) {
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    return test_support::run_mavrok(args, dir.path(), {.unprivileged = true});
  }
  // 126: the user could not be changed; 127: nobody cannot reach the program.
  static bool ran_unprivileged(const test_support::ProgramResult& r) {
    return r.exit_code != 126 && r.exit_code != 127;
  }
  std::filesystem::path file(const std::string& name) const { return dir.path() / name; }
  Names files() const { return test_support::list_dir(dir.path()); }

  // The screenshots of a directory, in their order.
  std::vector<platform::Frame> shots(const std::string& sub = "shots") const {
    std::vector<platform::Frame> frames;
    for (const std::string& name : test_support::list_dir(dir.path() / sub)) {
      if (auto frame = host::read_png(dir.path() / sub / name)) frames.push_back(*frame);
    }
    return frames;
  }

  void put_pcx(const std::string& name, int shade = 0, int width = 32, int height = 20) const {
    test_support::write_file(file(name), test_support::pcx_8bit(test_support::test_picture_8bit(width, height, shade)));
  }
};

// The screens at the key waits of the same run made inside the test, on a copy of the directory:
// what the program's screenshots must show.
inline std::vector<platform::Frame> reference_frames(const std::filesystem::path& dir,
                                                     const std::vector<std::string>& words,
                                                     const std::vector<uint8_t>& keys,
                                                     platform::Profile profile = platform::Profile::Svga) {
  test_support::TestPc t(profile);
  std::filesystem::copy(dir, t.dir.path(), std::filesystem::copy_options::recursive);
  for (uint8_t k : keys) t.pc->keyboard().push_char(k);
  t.host.keep_frames = true;
  frontend::TextOut sink;
  frontend::RunOptions options;
  options.console = &sink;
  options.errors = &sink;
  frontend::run_program(*t.pc, words, options);
  return t.host.frames;
}

}  // namespace e2e
