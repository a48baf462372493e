#pragma once
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/mavrok.h"
#include "support/pcx_fixture.h"
#include "support/script_host.h"

namespace frontend_test {

struct Run {
  int code;
  std::string out, err;
};

inline Run run(test_support::TestPc& t, const std::vector<std::string>& words, bool batch = false,
               frontend::RunReport* report = nullptr) {
  frontend::TextOut out, err;
  frontend::RunOptions options;
  options.console = &out;
  options.errors = &err;
  options.batch = batch;
  options.report = report ? report : &t.host;
  const int code = frontend::run_program(*t.pc, words, options);
  return {code, out.text(), err.text()};
}

// A 32 x 20 picture of 256 colours, in the top-left corner of a mode-0x13 screen.
inline void put_small_pcx(test_support::TestPc& t, const std::string& name, int shade = 0) {
  test_support::write_file(t.file(name), test_support::pcx_8bit(test_support::test_picture_8bit(32, 20, shade)));
}

// A script host that removes a file at the start of every key wait, so that a file of the list
// vanishes while the picture before it is shown.
struct RemovingHost : test_support::ScriptHost {
  std::filesystem::path gone;
  void key_wait_started(platform::Machine& pc) override {
    std::filesystem::remove(gone);
    ScriptHost::key_wait_started(pc);
  }
};

}  // namespace frontend_test
