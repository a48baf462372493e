// build/mavrok --display=terminal in a real terminal (tmux), typed into and read back.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "support/pcx_fixture.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "support/tmux_session.h"
#include "support/x_display.h"

namespace {

using test_support::eventually;
using test_support::TmuxSession;

// With cells counted as 10 x 20 pixels this is a screen of 1000 x 600. A 4:3 picture 600 high is
// 800 wide, or 80 columns, which leaves the margin of 10 that the resize test expects.
constexpr int kCols = 100, kRows = 30;

class TerminalDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = test_support::terminal_tests_unavailable(); !why.empty()) GTEST_SKIP() << why;
    term_ = std::make_unique<TmuxSession>(kCols, kRows, dir_.path());
    if (!term_->ok()) GTEST_SKIP() << "tmux did not start";
    mavrok_ = std::filesystem::absolute(test_support::mavrok_binary()).string();
    ASSERT_TRUE(eventually([&] { return term_->screen().find('$') != std::string::npos; }));
    term_->run_line("stty -g > before.txt");
  }

  void put_picture(const std::string& name, int shade) {
    test_support::write_file(dir_ / name, test_support::pcx_8bit(test_support::test_blocks_8bit(320, 200, shade)));
  }

  // Starts the program in the shell; its process id lands in pid.txt, its exit status on screen.
  void start(const std::string& words) {
    // exec keeps the process id that echo $$ has just written, so a signal sent to it reaches the
    // program and not a shell around it. The words stand inside single quotes and must contain
    // none themselves. The typed command shows DONE=$? on the screen, so a search for DONE=0 finds
    // only the real output.
    term_->run_line("sh -c 'echo $$ > pid.txt; exec " + mavrok_ + " --display=terminal " + words +
                    "'; echo \"DONE=$?\"; stty -g > after.txt");
  }

  // True once the program has the alternate screen and more than 200 block characters stand on it.
  // The first test keeps text on the shell's own screen from counting, and the number keeps a
  // barely begun drawing from passing.
  bool drawn() const {
    if (term_->pane("#{alternate_on}") != "1") return false;
    std::string s = term_->screen();
    size_t blocks = 0;
    for (size_t at = 0; (at = s.find("\xe2\x96", at)) != std::string::npos; ++at) ++blocks;  // U+2580-25BF
    return blocks > 200;
  }
  // The whole title is compared, so title_is("A.PCX") is false while a note such as "printed to
  // PRINT001.PNG" stands behind the name.
  bool title_is(const std::string& name) const { return term_->pane("#{pane_title}") == "MAVROK \u2013 " + name; }

  std::string pid() const {
    std::vector<uint8_t> b = test_support::read_file(dir_ / "pid.txt");
    std::string s(b.begin(), b.end());
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
  }

  // The shell is back: the status line, the normal screen, the cursor and the line settings.
  void expect_terminal_back(const std::string& status) {
    // A failed ASSERT leaves only this helper, not the test that called it, so it belongs at the
    // end of a test.
    ASSERT_TRUE(eventually([&] { return term_->screen().find("DONE=" + status) != std::string::npos; }))
        << term_->screen();
    EXPECT_EQ(term_->pane("#{alternate_on}"), "0");
    EXPECT_EQ(term_->pane("#{cursor_flag}"), "1");
    ASSERT_TRUE(eventually([&] { return std::filesystem::exists(dir_ / "after.txt"); }));
    // The shell creates after.txt empty before stty writes into it, so the content is read again
    // until it agrees and not just once when the file appears.
    EXPECT_TRUE(eventually([&] {
      return test_support::read_file(dir_ / "after.txt") == test_support::read_file(dir_ / "before.txt");
    })) << "the terminal's line settings are not what they were";
  }

  // Declared before term_ and therefore destroyed after it: the session is gone before the
  // directory it works in is removed.
  test_support::TempDir dir_;
  std::unique_ptr<TmuxSession> term_;
  std::string mavrok_;
};

TEST_F(TerminalDisplay, DrawsThePictureAndPutsTheTerminalBackOnEsc) {
  put_picture("BILD.PCX", 0);
  start("BILD.PCX 3 19");
  ASSERT_TRUE(eventually([&] { return drawn(); })) << term_->screen();
  EXPECT_EQ(term_->pane("#{cursor_flag}"), "0");
  EXPECT_TRUE(title_is("BILD.PCX")) << term_->pane("#{pane_title}");
  term_->press("Escape");
  expect_terminal_back("0");
}

TEST_F(TerminalDisplay, TheViewersKeysFromTheTerminal) {
  put_picture("A.PCX", 0);
  put_picture("B.PCX", 100);
  // The double quotes lie inside the single quotes of start() and keep the inner shell from
  // expanding the pattern. The time 0 makes the viewer wait for keys, and the 6 is the target type
  // for C.
  start("\"*.PCX\" 3 19 0 6");
  ASSERT_TRUE(eventually([&] { return drawn() && title_is("A.PCX"); }));
  struct Step {
    const char* key;
    const char* picture;
  };
  // Each key starts from the picture the one before has left, and each changes the picture, so a
  // lost key is noticed. The path is B, A, B, A, B, A; the P and C below rely on ending at A.
  for (const Step& s : {Step{"Enter", "B.PCX"}, Step{"BSpace", "A.PCX"}, Step{"End", "B.PCX"}, Step{"Home", "A.PCX"},
                        Step{"NPage", "B.PCX"}, Step{"PPage", "A.PCX"}}) {
    term_->press(s.key);
    EXPECT_TRUE(eventually([&] { return title_is(s.picture); })) << s.key << ": " << term_->pane("#{pane_title}");
  }
  term_->press("p");
  EXPECT_TRUE(eventually([&] { return std::filesystem::exists(dir_ / "PRINT001.PNG"); })) << "P prints the screen";
  EXPECT_TRUE(eventually([&] { return title_is("A.PCX \u2013 printed to PRINT001.PNG"); })) << "the note after P";
  term_->press("c");
  EXPECT_TRUE(eventually([&] { return std::filesystem::exists(dir_ / "A.OGF"); })) << "C converts to type 6";
  EXPECT_TRUE(eventually([&] { return title_is("A.PCX \u2013 converted to A.OGF"); })) << "the note after C";
  term_->press("Escape");
  expect_terminal_back("0");
}

// A terminal taller than the 4:3 picture keeps its last row for the picture's name and the notes.
TEST_F(TerminalDisplay, AStatusLineBelowThePictureWhenARowIsFree) {
  put_picture("BILD.PCX", 0);
  // 60 x 40 cells count as 600 x 800 pixels. The width now limits the picture to 600 x 450, about
  // 23 of the 40 rows, so the last row is free.
  term_->resize(60, 40);
  start("BILD.PCX 3 19");
  auto last_row = [&] {
    const std::string s = term_->screen();
    // Finds the last character that is no line end, then takes the text after the line end before
    // it. In "ab\n cd\n\n" that is position 5 with the line end at 2, so three characters from
    // position 3: " cd". With one row only, rfind gives npos, and the unsigned sums wrap round to
    // start 0 and the full length.
    const size_t end = s.find_last_not_of('\n');
    return s.substr(s.rfind('\n', end) + 1, end - s.rfind('\n', end));
  };
  ASSERT_TRUE(eventually([&] { return drawn() && last_row() == " BILD.PCX"; })) << term_->screen();
  term_->press("c");
  EXPECT_TRUE(eventually([&] { return last_row() == " BILD.PCX  no target type given"; })) << last_row();
  EXPECT_TRUE(title_is("BILD.PCX \u2013 no target type given"));
  term_->press("Escape");
  expect_terminal_back("0");
}

TEST_F(TerminalDisplay, RedrawsFittedWhenTheTerminalChangesSize) {
  put_picture("BILD.PCX", 0);
  start("BILD.PCX 3 19");
  ASSERT_TRUE(eventually([&] { return drawn(); }));
  // Cells of unknown size count as 10 x 20 pixels: a 4:3 picture of 80 x 30 cells in 100 x 30,
  // of 40 x 15 in 60 x 15 (the left margin 10 either way), of 80 x 30 in 160 x 30 (margin 40).
  auto left_margin = [&] {
    std::string s = term_->screen(true);
    size_t at = s.find('\n', s.find('\n') + 1) + 1;  // the third row
    // Colour resets carried over from the row before, then the blank cells of the margin.
    while (s.compare(at, 2, "\x1b[") == 0) at = s.find('m', at) + 1;
    // Only plain spaces count; the first escape sequence or block character ends the margin.
    size_t margin = 0;
    while (at < s.size() && s[at] == ' ') ++at, ++margin;
    return margin;
  };
  EXPECT_EQ(left_margin(), 10u);
  // The height stays at 30 rows and still sets the size, so the picture keeps its 80 columns and
  // only moves to the new middle.
  term_->resize(160, 30);
  EXPECT_TRUE(eventually([&] { return left_margin() == 40u; })) << left_margin();
  term_->press("Escape");
  expect_terminal_back("0");
}

// File names with terminal controls in them, as downloads bring them: the lines the host tools
// write show them, and neither the title nor the screen follows them.
TEST_F(TerminalDisplay, NamesWithControlsAreShownNotObeyed) {
  put_picture("a\x1b]0;PWNED\ab.pcx", 0);
  put_picture("\x1b[2Jclear.pcx", 50);
  put_picture("tab\tand\nline.pcx", 100);
  const std::string title = term_->pane("#{pane_title}");
  term_->run_line("echo MARK; " + mavrok_ + " --to-png=out *.pcx; " + mavrok_ + " --identify *.pcx; echo \"DONE=$?\"");
  ASSERT_TRUE(eventually([&] { return term_->screen().find("DONE=0") != std::string::npos; })) << term_->screen();
  const std::string screen = term_->screen();
  EXPECT_NE(screen.find("MARK"), std::string::npos) << "the screen was cleared: " << screen;
  EXPECT_NE(screen.find("mavrok: a\\033]0;PWNED\\ab.pcx: saved as out/a\\033]0;PWNED\\ab.png"), std::string::npos)
      << screen;
  EXPECT_NE(screen.find("\ntab\\tand\\nline.pcx   "), std::string::npos) << "--identify's line: " << screen;
  EXPECT_EQ(term_->pane("#{pane_title}"), title);

  // The terminal display names the picture by its host name, the controls in it shown as escapes.
  start("a*PWNED* 3 19");
  ASSERT_TRUE(eventually([&] { return drawn(); })) << term_->screen();
  EXPECT_TRUE(title_is("a\\033]0;PWNED\\ab.pcx")) << term_->pane("#{pane_title}");
  term_->press("Escape");
  expect_terminal_back("0");
  EXPECT_EQ(term_->pane("#{pane_title}").find("PWNED"), std::string::npos) << term_->pane("#{pane_title}");
}

TEST_F(TerminalDisplay, CtrlZSuspendsWithTheShellBackAndFgShowsThePictureAgain) {
  put_picture("BILD.PCX", 0);
  // Typed alone and not through start(), whose further commands on the same line could run as soon
  // as the program is stopped.
  term_->run_line(mavrok_ + " --display=terminal BILD.PCX 3 19");
  ASSERT_TRUE(eventually([&] { return drawn(); }));
  term_->press("C-z");
  EXPECT_TRUE(
      eventually([&] { return term_->pane("#{alternate_on}") == "0" && term_->pane("#{cursor_flag}") == "1"; }));
  // One line, so that the settings are recorded while the program is stopped and before fg hands
  // it the terminal again. Once the picture is back, stopped.txt is complete and can be compared.
  term_->run_line("stty -g > stopped.txt; fg");
  EXPECT_TRUE(eventually([&] { return drawn(); })) << term_->screen();
  EXPECT_EQ(test_support::read_file(dir_ / "stopped.txt"), test_support::read_file(dir_ / "before.txt"));
  term_->press("Escape");
  ASSERT_TRUE(eventually([&] { return term_->pane("#{alternate_on}") == "0"; }));
  // fg returns the status of the program it resumed, so $? must be read by the very next command.
  term_->run_line("echo \"DONE=$?\"; stty -g > after.txt");
  expect_terminal_back("0");
}

// COLORTERM unset and a TERM without direct colour: tmux's client features decide. A session
// without a client has none (256 colours); a client on a terminal with the RGB feature (here a
// second tmux) gets 24-bit colours.
TEST_F(TerminalDisplay, TrueColourWhenTmuxsClientHasIt) {
  put_picture("BILD.PCX", 0);
  std::unique_ptr<TmuxSession> outer;
  // The round without a client has to come first, because the client attached in the second stays
  // until the end.
  for (bool rgb : {false, true}) {
    if (rgb) {
      // Set before the client attaches. The pattern xterm* has to fit the TERM=xterm-256color
      // given to the attaching command below.
      term_->tmux("set-option -s terminal-features 'xterm*:RGB'");
      outer = std::make_unique<TmuxSession>(kCols, kRows, dir_.path());
      ASSERT_TRUE(outer->ok());
      ASSERT_TRUE(eventually([&] { return outer->screen().find('$') != std::string::npos; }));
      outer->run_line("TERM=xterm-256color " + term_->attach_command());
      ASSERT_TRUE(eventually([&] { return !term_->tmux("list-clients").empty(); })) << "no client attached";
    }
    term_->run_line("env -u COLORTERM TERM=tmux-256color " + mavrok_ +
                    " --display=terminal BILD.PCX 3 19; echo \"DONE=$?\"");
    ASSERT_TRUE(eventually([&] { return drawn(); })) << term_->screen();
    const std::string shown = term_->screen(true);
    // 38;2; begins a 24-bit foreground colour and 38;5; one of 256. Each round must contain one
    // kind and be free of the other.
    EXPECT_EQ(shown.find("38;2;") != std::string::npos, rgb) << "with a client of RGB: " << rgb;
    EXPECT_EQ(shown.find("38;5;") != std::string::npos, !rgb) << "with a client of RGB: " << rgb;
    term_->press("Escape");
    ASSERT_TRUE(eventually([&] { return term_->screen().find("DONE=0") != std::string::npos; })) << term_->screen();
    // Without this the DONE=0 of the first round would still be on the screen and end the wait of
    // the second too early.
    term_->run_line("clear");
  }
}

// One way to end the program from outside. For a signal the status is 128 plus its number, as a
// shell reports it: 15 gives 143, 1 gives 129, 11 gives 139. Ctrl-C ends with 0, the same as Esc.
struct SignalCase {
  const char* name;
  const char* how;  // a kill signal, or "C-c" typed
  const char* status;
};
// GoogleTest calls this to print a parameter; without it a failure would show the raw bytes of the
// struct.
void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class TerminalDisplaySignals : public TerminalDisplay, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(TerminalDisplaySignals, PutTheTerminalBack) {
  const SignalCase& c = GetParam();
  put_picture("BILD.PCX", 0);
  start("BILD.PCX 3 19");
  // The shell creates pid.txt before the number is in it, so the file must both exist and have
  // content, or kill would be called without a process.
  ASSERT_TRUE(eventually([&] { return drawn() && std::filesystem::exists(dir_ / "pid.txt") && !pid().empty(); }));
  if (std::string(c.how) == "C-c") {
    term_->press("C-c");
  } else {
    test_support::shell(std::string("kill -") + c.how + " " + pid());
  }
  expect_terminal_back(c.status);
}

// The name of each case becomes part of the test name, where GoogleTest takes only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Ways, TerminalDisplaySignals,
                         ::testing::Values(SignalCase{"CtrlC_EndsLikeEsc", "C-c", "0"},
                                           SignalCase{"SIGTERM", "TERM", "143"}, SignalCase{"SIGHUP", "HUP", "129"},
                                           SignalCase{"SIGSEGV", "SEGV", "139"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
