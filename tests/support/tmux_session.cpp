/*
 * Drives a terminal through the tmux command line, with shell commands that all name one socket.
 * That keeps the session's server apart from the user's own, and the destructor ends it.
 */
#include "support/tmux_session.h"

#include <unistd.h>

#include <atomic>

#include "support/command.h"

namespace test_support {
namespace {

// Makes the text one shell word; a quote inside closes, escapes and reopens, so it's becomes
// 'it'\''s'.
std::string quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

}  // namespace

TmuxSession::TmuxSession(int cols, int rows, const std::filesystem::path& cwd) {
  static std::atomic<int> count{0};
  // The process id separates test programs running side by side, the counter separates sessions
  // within one.
  socket_ = "mavrok-test-" + std::to_string(::getpid()) + "-" + std::to_string(count++);
  int status = 0;
  tmux("-f /dev/null new-session -d -x " + std::to_string(cols) + " -y " + std::to_string(rows) + " -c " +
       quoted(cwd.string()) + " " + quoted("env PS1='$ ' sh"));
  // tmux() drops the exit status, so a separate command asks whether the session really exists.
  shell("tmux -L " + socket_ + " has-session 2>/dev/null", &status);
  ok_ = status == 0;
  if (ok_) tmux("set-option -g status off");
}

TmuxSession::~TmuxSession() { tmux("kill-server 2>/dev/null"); }

std::string TmuxSession::tmux(const std::string& arguments) const {
  // A UTF-8 locale, or tmux shows every non-ASCII character (the title's dash) as "_".
  return shell("LC_ALL=C.UTF-8 tmux -u -L " + socket_ + " " + arguments);
}

void TmuxSession::run_line(const std::string& line) const {
  // With -l the text is typed literally, so a line reading Enter is not taken as the key.
  tmux("send-keys -l " + quoted(line));
  tmux("send-keys Enter");
}

void TmuxSession::press(const std::string& keys) const { tmux("send-keys " + keys); }

std::string TmuxSession::screen(bool escapes) const {
  return tmux(std::string("capture-pane -p") + (escapes ? " -e" : ""));
}

std::string TmuxSession::pane(const std::string& format) const {
  std::string out = tmux("display-message -p " + quoted(format));
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

void TmuxSession::resize(int cols, int rows) const {
  tmux("resize-window -x " + std::to_string(cols) + " -y " + std::to_string(rows));
}

}  // namespace test_support
