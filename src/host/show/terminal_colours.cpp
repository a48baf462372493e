/*
 * Decides whether 24-bit colour can be used, from one of two sources: the terminal's own reply to
 * an escape query, or the feature list printed by a spawned tmux command. Both sources are read
 * through one loop that stops at a deadline or when the caller's test finds the text complete. The
 * two functions that judge the text do no input or output.
 */
#include "host/show/terminal_colours.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

extern char** environ;

namespace host {

namespace {

using Clock = std::chrono::steady_clock;

// The order matters: the colour is set before it is asked for, and the attributes request comes
// last, so its answer marks the end of the replies.
constexpr std::string_view kQuery = "\x1b[38;2;1;2;3m\x1bP$qm\x1b\\\x1b[c\x1b[0m";
constexpr std::string_view kAnswerStart = "\x1bP", kAnswerEnd = "\x1b\\", kAttributesStart = "\x1b[?";

// Clamped at 0 because poll() takes a negative timeout as no limit.
int ms_left(Clock::time_point end) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
  return left > 0 ? int(left) : 0;
}

// Reads what fd has until `done` says the text is complete or the time is up.
template <class Done>
std::string read_until(int fd, int timeout_ms, Done done) {
  // The deadline is fixed once, so interrupted polls and answers arriving in pieces do not
  // lengthen the wait.
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeout_ms);
  std::string text;
  while (!done(text)) {
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, ms_left(end));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char buffer[256];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;
    text.append(buffer, size_t(n));
  }
  return text;
}

// The DA1 answer "ESC [ ? ... c" is in the text.
bool has_attributes(const std::string& text) {
  const size_t at = text.find(kAttributesStart);
  return at != std::string::npos && text.find('c', at + kAttributesStart.size()) != std::string::npos;
}

// Takes the part [from, to) out of text and answers it.
std::string cut(std::string& text, size_t from, size_t to) {
  std::string part = text.substr(from, to - from);
  text.erase(from, to - from);
  return part;
}

}  // namespace

bool answer_keeps_true_colour(std::string_view answer) {
  // "1$r" is a valid request; the rendition follows. xterm: 0;38:2::1:2:3m; others 38;2;1;2;3m.
  if (answer.find("1$r") == std::string_view::npos) return false;
  // A terminal that replaced the colour with a palette entry reports something like 38;5;16, which
  // matches none of these.
  for (std::string_view form : {"38;2;1;2;3", "38:2:1:2:3", "38:2::1:2:3"}) {
    if (answer.find(form) != std::string_view::npos) return true;
  }
  return false;
}

bool features_have_true_colour(std::string_view features) {
  size_t start = 0;
  // Items are compared whole. In "256,RGB" the first comma is at 3, so the second item starts at 4
  // and matches.
  while (start <= features.size()) {
    size_t end = features.find(',', start);
    if (end == std::string_view::npos) end = features.size();
    const std::string_view feature = features.substr(start, end - start);
    if (feature == "RGB" || feature == "Tc") return true;
    start = end + 1;
  }
  return false;
}

bool terminal_answers_true_colour(int in_fd, int out_fd, int timeout_ms, std::string* other) {
  for (size_t written = 0; written < kQuery.size();) {
    const ssize_t n = ::write(out_fd, kQuery.data() + written, kQuery.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    written += size_t(n);
  }
  std::string text = read_until(in_fd, timeout_ms, has_attributes);
  bool true_colour = false;
  const size_t start = text.find(kAnswerStart);
  const size_t end = start == std::string::npos ? start : text.find(kAnswerEnd, start);
  if (end != std::string::npos) true_colour = answer_keeps_true_colour(cut(text, start, end + kAnswerEnd.size()));
  const size_t attributes = text.find(kAttributesStart);
  if (attributes != std::string::npos) cut(text, attributes, text.find('c', attributes) + 1);
  // What is left is typed input: "x", the rendition answer, the attributes answer, then "y" leaves
  // "xy".
  if (other) *other += text;
  return true_colour;
}

std::string tmux_client_features(int timeout_ms) {
  const char* tmux = std::getenv("TMUX");
  if (!tmux || !*tmux) return {};
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The copy made by dup2 stays open across exec, while both original pipe ends close there.
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  char arg0[] = "tmux", arg1[] = "display-message", arg2[] = "-p", arg3[] = "#{client_termfeatures}";
  char* argv[] = {arg0, arg1, arg2, arg3, nullptr};
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, "tmux", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  std::string features;
  if (spawned == 0) {
    // If tmux exits without a newline, end of file stops the read, which needs the parent's write
    // end closed first.
    features = read_until(out[0], timeout_ms, [](const std::string& t) { return t.find('\n') != std::string::npos; });
    int status = 0;
    // 0 means tmux is still running; otherwise this call has already reaped it.
    if (::waitpid(pid, &status, WNOHANG) == 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);  // killed: it ends at once
    }
  }
  ::close(out[0]);
  // With the newline kept, a last item "RGB" would not compare equal.
  if (const size_t line_end = features.find('\n'); line_end != std::string::npos) features.resize(line_end);
  return features;
}

}  // namespace host
