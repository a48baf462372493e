#pragma once
#include <filesystem>
#include <string>

#include "support/command.h"

namespace test_support {

// A detached tmux session on a private server running a plain shell, so that a test can type
// into a real terminal and read its screen back.
class TmuxSession {
 public:
  TmuxSession(int cols, int rows, const std::filesystem::path& cwd);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  bool ok() const { return ok_; }
  // tmux with the private server; returns its standard output.
  std::string tmux(const std::string& arguments) const;
  // Types a command line and Enter.
  void run_line(const std::string& line) const;
  // Presses keys by tmux's names (Enter, Escape, Home, NPage, C-c, ...).
  void press(const std::string& keys) const;
  // The visible screen; with escapes, the colours and attributes too.
  std::string screen(bool escapes = false) const;
  // A tmux format of the pane: #{alternate_on}, #{cursor_flag}, #{pane_title}, ...
  std::string pane(const std::string& format) const;
  void resize(int cols, int rows) const;
  // The command that attaches a client to the session (for a terminal that shows it).
  std::string attach_command() const { return "tmux -u -L " + socket_ + " attach"; }

 private:
  std::string socket_;
  bool ok_ = false;
};

}  // namespace test_support
