#pragma once
#include <chafa.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "host/common/display_host.h"
#include "host/scale/scaling.h"
#include "host/show/terminal_keys.h"
#include "platform/machine.h"

namespace host {

// The modelled monitor drawn in the terminal (libchafa): with kitty, iTerm2 or sixel graphics
// where the terminal has them, else with coloured block symbols; a 4:3 picture fitted to the
// terminal and drawn again when the terminal changes size. Keys are read raw from the terminal.
//
// While it shows, the terminal is in raw mode on its alternate screen with the cursor hidden; every
// way out puts it back: the end of the host, exit(), SIGTERM, SIGHUP, SIGQUIT, a crash (SIGSEGV,
// SIGBUS, SIGFPE, SIGILL, SIGABRT), and a stop (SIGTSTP; SIGCONT shows the picture again).
//
// Ctrl+C: the terminal's interrupt key stays an interrupt, as every terminal user expects, rather
// than becoming DOS key 3 (which the viewer takes as PgDn). The first Ctrl+C (or SIGINT) ends the
// viewing as Esc does, so the program closes in order with exit code 0; a second one, while the
// program has not ended yet, interrupts it at once. Ctrl+Z suspends (the shell's screen comes
// back; fg shows the picture again) and Ctrl+Backslash quits, as in any terminal program.
class TerminalHost final : public Display {
 public:
  // nullptr when standard output is not a terminal (or another terminal display is active).
  static std::unique_ptr<TerminalHost> open();
  ~TerminalHost() override;
  TerminalHost(const TerminalHost&) = delete;
  TerminalHost& operator=(const TerminalHost&) = delete;

  void key_wait_started(platform::Machine& pc) override { service(pc, Redraw::Now); }
  void routine_returned(platform::Machine& pc) override { service(pc, Redraw::Paced); }
  void picture_shown(platform::Machine& pc, std::string_view host_name, std::string_view dos_name) override;
  void note(std::string_view text) override;
  void idle(platform::Machine& pc, int max_ms, bool wait_has_limit) override;

 private:
  struct Layout {
    int cols = 0, rows = 0, cell_w = 0, cell_h = 0;
    bool operator==(const Layout&) const = default;
  };

  // A terminal takes a picture far slower than a window: between key waits, a changed screen is
  // drawn at most every kPaceMs, and at the key wait in any case.
  enum class Redraw { Now, Paced };
  static constexpr int kPaceMs = 100;

  TerminalHost(ChafaTermInfo* term_info, int key_fd, bool own_key_fd);
  void service(platform::Machine& pc, Redraw when);
  void read_keys(platform::Machine& pc);
  void wait_for_input(int timeout_ms);
  void draw(platform::Machine& pc);
  Layout measure() const;
  bool shows_true_colour();
  // The terminal's title and, when the picture leaves a row free, the status line below it.
  void say_where();
  std::string status_line() const;
  std::string render(const platform::Frame& frame, const Rect& cells, const Layout& layout, ChafaPixelMode mode);

  ChafaTermInfo* term_info_;
  ChafaPixelMode pixel_mode_ = CHAFA_PIXEL_MODE_SYMBOLS;
  ChafaCanvasMode canvas_mode_ = CHAFA_CANVAS_MODE_TRUECOLOR;
  int key_fd_;  // -1: no keyboard
  bool own_key_fd_;
  bool keys_ended_ = false;
  TerminalKeyParser parser_;
  std::chrono::steady_clock::time_point last_key_byte_{};
  std::chrono::steady_clock::time_point last_draw_{};
  Layout drawn_layout_{};
  uint64_t shown_generation_ = 0;
  bool has_frame_ = false;
  int interrupts_seen_ = 0;
  std::string picture_name_;  // UTF-8
  std::string note_;
  std::chrono::steady_clock::time_point note_until_{};
  int status_row_ = -1;      // -1: the picture takes every row
  std::string early_bytes_;  // keys typed while the terminal was asked about its colours
};

}  // namespace host
