/*
 * Checks how the program finds out whether a terminal keeps 24-bit colours. Two tests feed fixed
 * texts to the parsers of terminal answers and tmux feature lists. The others run the whole
 * exchange over a pseudo-terminal: the program's end sends the request, the test plays the
 * terminal at the other end, and keys typed meanwhile must come back separately from the answers.
 */
#include "host/show/terminal_colours.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <thread>

namespace {

TEST(TerminalColours, AnswersThatKeepTheColour) {
  // The digit before $r tells whether the request was valid, so a 0 there means no even when the
  // right colour follows.
  const std::pair<const char*, bool> answers[] = {
      {"\x1bP1$r0;38:2::1:2:3m\x1b\\", true},  // xterm
      {"\x1bP1$r38;2;1;2;3m\x1b\\", true},
      {"\x1bP1$r38:2:1:2:3m\x1b\\", true},
      {"\x1bP1$r0;38;5;16m\x1b\\", false},  // the colour brought down to 256
      {"\x1bP0$r\x1b\\", false},            // the request not understood
      {"\x1bP0$r38;2;1;2;3m\x1b\\", false},
      {"", false},
  };
  for (const auto& [answer, keeps] : answers) EXPECT_EQ(host::answer_keeps_true_colour(answer), keeps) << answer;
}

TEST(TerminalColours, TmuxFeatures) {
  // Names count only as whole items between commas: RGBX is not RGB.
  EXPECT_TRUE(host::features_have_true_colour("256,RGB,title"));
  EXPECT_TRUE(host::features_have_true_colour("Tc"));
  EXPECT_FALSE(host::features_have_true_colour("256,title,RGBX"));
  EXPECT_FALSE(host::features_have_true_colour(""));
}

// The program asks a terminal (here the other end of a pseudo-terminal) and reads its answers.
struct PtyTerminal {
  int terminal = -1, program = -1;
  PtyTerminal() {
    terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
    // On failure program stays -1, which the tests check before they use the pair.
    if (terminal < 0 || ::grantpt(terminal) != 0 || ::unlockpt(terminal) != 0) return;
    program = ::open(::ptsname(terminal), O_RDWR | O_NOCTTY);
    if (program < 0) return;
    // Without raw mode the line discipline would hold the reply back until a newline and echo it
    // to the terminal end.
    termios t{};
    ::tcgetattr(program, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(program, TCSANOW, &t);
  }
  ~PtyTerminal() {
    if (terminal >= 0) ::close(terminal);
    if (program >= 0) ::close(program);
  }
  // What the program wrote, read within a bound.
  std::string query() const {
    std::string text;
    pollfd p{terminal, POLLIN, 0};
    // The request may arrive in pieces, so the search covers all text so far. The device
    // attributes request ESC [ c marks its end; the 2000 ms limit holds for each wait, not for the
    // sum.
    while (text.find("\x1b[c") == std::string::npos && ::poll(&p, 1, 2000) > 0) {
      char b[256];
      const ssize_t n = ::read(terminal, b, sizeof b);
      if (n <= 0) break;
      text.append(b, size_t(n));
    }
    return text;
  }
  void answer(const std::string& text) const { (void)!::write(terminal, text.data(), text.size()); }
};

TEST(TerminalColours, AskTheTerminalAndKeepTheKeysTypedMeanwhile) {
  struct Case {
    const char* what;
    std::string reply;
    bool true_colour;
  };
  // The keys x and y lie before, between or after the answers, and each time must come out as "xy"
  // with the answers removed.
  const Case cases[] = {
      {"true colour", "x\x1bP1$r0;38:2::1:2:3m\x1b\\y\x1b[?62;22c", true},
      {"256 colours", "\x1bP1$r38;5;16m\x1b\\xy\x1b[?1;2c", false},
      {"no rendition answer", "x\x1b[?1;2cy", false},
  };
  for (const Case& c : cases) {
    PtyTerminal pty;
    ASSERT_GE(pty.program, 0);
    std::string typed;
    bool answer = false;
    // The call blocks until the reply comes, so it needs its own thread. It writes typed and
    // answer, which may be read only after the join.
    std::thread program([&] { answer = host::terminal_answers_true_colour(pty.program, pty.program, 2000, &typed); });
    const std::string asked = pty.query();
    // Sets the colour 1, 2, 3 and asks for the current rendition. EXPECT, not ASSERT: returning
    // before the join would destroy a running thread and end the test program.
    EXPECT_NE(asked.find("\x1b[38;2;1;2;3m\x1bP$qm\x1b\\"), std::string::npos) << c.what;
    pty.answer(c.reply);
    program.join();
    EXPECT_EQ(answer, c.true_colour) << c.what;
    EXPECT_EQ(typed, "xy") << c.what;
  }
}

TEST(TerminalColours, ATerminalThatNeverAnswersIsAskedNoLongerThanTheBound) {
  PtyTerminal pty;
  ASSERT_GE(pty.program, 0);
  std::string typed;
  // Nobody replies here, so the call has to return by itself and no thread is needed.
  EXPECT_FALSE(host::terminal_answers_true_colour(pty.program, pty.program, 100, &typed));
  EXPECT_EQ(typed, "");
}

}  // namespace
