#pragma once
#include <chafa.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "host/scale/scaling.h"
#include "host/show/terminal_keys.h"
#include "platform/frame.h"

namespace host {

// The terminal held by a program that draws pictures on it (libchafa): raw mode on its alternate
// screen with the cursor hidden, kitty, iTerm2 or sixel graphics where the terminal has them, else
// coloured block symbols. One session at a time in a process.
//
// Every way out puts the terminal back: the end of the session, exit(), SIGTERM, SIGHUP, SIGQUIT,
// a crash (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT), and a stop (SIGTSTP; SIGCONT takes the screen
// again and counts as a resize, so that the picture is drawn again).
//
// Ctrl+C stays an interrupt, as every terminal user expects: the first one (or SIGINT) is counted
// for the session's owner to end in order; a second one, while the program has not ended yet,
// interrupts it at once. Ctrl+Z suspends and Ctrl+Backslash quits, as in any terminal program.
class TerminalSession {
 public:
  struct Layout {
    int cols = 0, rows = 0, cell_w = 0, cell_h = 0;  // cell size 0: the terminal does not tell it
    bool operator==(const Layout&) const = default;
  };

  // nullptr when standard output is not a terminal (or another session is open).
  static std::unique_ptr<TerminalSession> open();
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  void write(const std::string& bytes) const;
  // Returns once a key byte is there, wake() was called, a signal came or timeout_ms passed
  // (< 0: no limit), without using the CPU.
  void wait_for_input(int timeout_ms);
  // Appends the bytes typed so far; false once the keyboard has ended (or there is none).
  bool read_bytes(std::string& out);
  bool has_keyboard() const { return !keys_ended_; }
  // From any thread: the waiting wait_for_input() returns.
  static void wake();
  // Whether the terminal changed its size (or came back from a stop) since the last call.
  bool take_resized();
  // Ctrl+C presses (SIGINT) so far.
  int interrupts() const;

  Layout measure() const;
  // Whether pictures go as pixels (kitty, iTerm2, sixels) on this layout, not as symbols.
  bool draws_pixels(const Layout& layout) const;
  // The escape sequences that draw the frame into the cells, its pixels sharp.
  std::string render(const platform::Frame& frame, const Rect& cells, const Layout& layout) const;
  // The sequence that removes the pictures drawn before, where the terminal keeps them apart
  // from its text (kitty); "" elsewhere.
  std::string forget_pictures() const;

 private:
  TerminalSession(ChafaTermInfo* term_info, int key_fd, bool own_key_fd);
  bool shows_true_colour();

  ChafaTermInfo* term_info_;
  ChafaPixelMode pixel_mode_ = CHAFA_PIXEL_MODE_SYMBOLS;
  ChafaCanvasMode canvas_mode_ = CHAFA_CANVAS_MODE_TRUECOLOR;
  int key_fd_;  // -1: no keyboard
  bool own_key_fd_;
  bool keys_ended_ = false;
  std::string early_bytes_;  // keys typed while the terminal was asked about its colours
};

// The keys typed at a session: its bytes parsed as they come, an Esc alone told once no byte
// followed it in time, and what is half parsed given as it stands once the keyboard ends.
class TerminalKeyReader {
 public:
  // Appends the keys typed so far; false once the keyboard has ended.
  bool read(TerminalSession& session, std::vector<DosKey>& keys);
  // How long a wait for input may last: at most until a pending Esc counts alone.
  int wait_limit(int timeout_ms) const;
  bool pending() const { return parser_.pending(); }

 private:
  TerminalKeyParser parser_;
  std::chrono::steady_clock::time_point last_byte_{};
};

// The sequence that moves the cursor to the cell (from 0, 0 at the top left).
std::string cursor_to(int row, int col);

// The line cut to `width` characters (UTF-8), for a status row.
std::string cut_to_columns(const std::string& line, size_t width);

}  // namespace host
