#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "host/common/display_host.h"
#include "host/scale/scaling.h"
#include "host/show/terminal/terminal_session.h"
#include "host/show/terminal_keys.h"
#include "platform/machine.h"

namespace host {

// The modelled monitor drawn in the terminal (through a TerminalSession): a 4:3 picture fitted to
// the terminal and drawn again when the terminal changes size. Keys are read raw from the terminal.
//
// Ctrl+C: the first one ends the viewing as Esc does, so the program closes in order with exit
// code 0, rather than becoming DOS key 3 (which the viewer takes as PgDn); a second one, while the
// program has not ended yet, interrupts it at once.
class TerminalHost final : public Display {
 public:
  // nullptr when standard output is not a terminal (or another terminal display is active).
  static std::unique_ptr<TerminalHost> open();
  ~TerminalHost() override = default;
  TerminalHost(const TerminalHost&) = delete;
  TerminalHost& operator=(const TerminalHost&) = delete;

  void key_wait_started(platform::Machine& pc) override { service(pc, Redraw::Now); }
  void routine_returned(platform::Machine& pc) override { service(pc, Redraw::Paced); }
  void picture_shown(platform::Machine& pc, std::string_view host_name, std::string_view dos_name) override;
  void note(std::string_view text) override;
  void idle(platform::Machine& pc, int max_ms, bool wait_has_limit) override;

 private:
  using Layout = TerminalSession::Layout;

  // A terminal takes a picture far slower than a window: between key waits, a changed screen is
  // drawn at most every kPaceMs, and at the key wait in any case.
  enum class Redraw { Now, Paced };
  static constexpr int kPaceMs = 100;

  explicit TerminalHost(std::unique_ptr<TerminalSession> session) : session_(std::move(session)) {}
  void service(platform::Machine& pc, Redraw when);
  void read_keys(platform::Machine& pc);
  void draw(platform::Machine& pc);
  // The terminal's title and, when the picture leaves a row free, the status line below it.
  void say_where();
  std::string status_line() const;

  std::unique_ptr<TerminalSession> session_;
  TerminalKeyReader keys_;
  std::chrono::steady_clock::time_point last_draw_{};
  Layout drawn_layout_{};
  uint64_t shown_generation_ = 0;
  bool has_frame_ = false;
  int interrupts_seen_ = 0;
  std::string picture_name_;  // UTF-8
  std::string note_;
  std::chrono::steady_clock::time_point note_until_{};
  int status_row_ = -1;  // -1: the picture takes every row
};

}  // namespace host
