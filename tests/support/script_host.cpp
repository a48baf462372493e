/*
 * Records the machine's screen state when a key wait starts and pushes Esc into the keyboard when
 * an unlimited wait goes idle, so that a test can run a program without a user. TestPc joins this
 * host to a machine with a manual clock and a temporary directory.
 */
#include "support/script_host.h"

#include "host/png/file_printer.h"
#include "support/screen.h"

namespace test_support {

void ScriptHost::key_wait_started(platform::Machine& pc) {
  const int mode = bios_mode(pc);
  const bool text = mode <= 3 || mode == 7;
  std::vector<std::string> rows;
  // In a graphics mode the loop does not run and rows stays empty.
  for (int row = 0; text && row < 25; ++row) rows.push_back(text_row(pc, row));
  waits.push_back({mode, std::move(rows), shown.size()});
  if (keep_frames) frames.push_back(pc.scanout());
}

void ScriptHost::idle(platform::Machine& pc, int max_ms, bool wait_has_limit) {
  ++idle_calls;
  if (wait_has_limit) {
    pc.clock().sleep_ms(max_ms);
  } else {
    pc.keyboard().push_char(27);
  }
}

TestPc::TestPc(platform::Profile profile, platform::TimeOfDay start)
    : clock(std::make_shared<platform::ManualClock>(start)) {
  platform::MachineOptions options = platform::Machine::options_for(profile);
  options.dos_root = dir.path();
  options.clock = clock;
  options.printer = std::make_shared<host::FilePrinter>(dir.path());
  pc = std::make_unique<platform::Machine>(options);
  // The machine gets a plain pointer; host is declared before pc, so the machine is destroyed
  // first.
  pc->set_host(&host);
}

void TestPc::type(const std::string& keys) {
  for (char c : keys) pc->keyboard().push_char(uint8_t(c));
}

void TestPc::type_extended(uint8_t scan_code) { pc->keyboard().push_extended(scan_code); }

}  // namespace test_support
