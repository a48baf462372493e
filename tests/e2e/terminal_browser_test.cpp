// build/mavrok --view --display=terminal in a real terminal (tmux): keys move through the folder
// and the status row names the picture.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/pcx_fixture.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "support/tmux_session.h"
#include "support/x_display.h"

namespace {

using test_support::eventually;
using test_support::TmuxSession;

// Fitted pictures get kRows - 1 = 29 rows and the status row the last one; the row counts in the
// second test depend on this size.
constexpr int kCols = 100, kRows = 30;

// Every test starts with a folder of three pictures and a text file, and the viewer started on
// P0.PCX from a shell in tmux. SetUp doesn't wait for the viewer to draw, so a test must first
// wait for the status row.
class TerminalBrowser : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = test_support::terminal_tests_unavailable(); !why.empty()) GTEST_SKIP() << why;
    term_ = std::make_unique<TmuxSession>(kCols, kRows, dir_.path());
    if (!term_->ok()) GTEST_SKIP() << "tmux did not start";
    // The shell's prompt must be there before a command is typed to it.
    ASSERT_TRUE(eventually([&] { return term_->screen().find('$') != std::string::npos; }));
    for (int i = 0; i < 3; ++i) {
      const std::string name{'P', char('0' + i)};
      test_support::write_file(dir_ / (name + ".PCX"),
                               test_support::pcx_8bit(test_support::test_blocks_8bit(320, 200, 60 * i)));
    }
    // By name this sorts between P1.PCX and P2.PCX, so the step from the second picture to the
    // third has to cross it.
    test_support::write_file(dir_ / "P1B.TXT", {'n', 'o', '\n'});
    // The typed command shows "DONE=$?" on the screen, so a search for "DONE=0" matches only the
    // line echoed after the viewer ends with status 0.
    term_->run_line(std::filesystem::absolute(test_support::mavrok_binary()).string() +
                    " --view --display=terminal P0.PCX; echo \"DONE=$?\"");
  }

  // The last row of the screen, without the spaces after it.
  std::string status_row() const {
    // On an empty screen both searches give npos, which wraps to 0 when 1 is added, so the result
    // is an empty string and the callers keep waiting.
    const std::string screen = term_->screen();
    std::string rows = screen.substr(0, screen.find_last_not_of("\n") + 1);
    std::string last = rows.substr(rows.find_last_of('\n') + 1);
    return last.substr(0, last.find_last_not_of(' ') + 1);
  }
  bool status_starts(const std::string& text) const { return status_row().rfind(" " + text, 0) == 0; }
  bool picture_drawn() const {
    const std::string s = term_->screen();
    size_t blocks = 0;
    // The two bytes are the start of a three-byte character, so each block counts once. The 200
    // asked for is a small part of the 100 x 29 = 2900 cells above the status row.
    for (size_t at = 0; (at = s.find("\xe2\x96", at)) != std::string::npos; ++at) ++blocks;  // U+2580-25BF
    return blocks > 200;
  }

  test_support::TempDir dir_;
  // Declared after dir_, so it is destroyed first, while the folder the session was started in
  // still exists.
  std::unique_ptr<TmuxSession> term_;
};

TEST_F(TerminalBrowser, KeysMoveThroughTheFolderAndTheStatusRowNamesThePicture) {
  // The total is left open until the text file has been passed over; from then on it must be 3,
  // the pictures alone.
  ASSERT_TRUE(eventually([&] { return status_starts("P0.PCX  1 of "); })) << status_row();
  EXPECT_NE(status_row().find("mode 19 svga"), std::string::npos) << status_row();
  EXPECT_TRUE(picture_drawn());
  EXPECT_EQ(term_->pane("#{pane_title}"), "MAVROK \u2013 P0.PCX");
  term_->press("Right");
  EXPECT_TRUE(eventually([&] { return status_starts("P1.PCX  2 of "); })) << status_row();
  // The text file is passed over, and the status row says so.
  term_->press("Space");
  EXPECT_TRUE(eventually([&] { return status_starts("P2.PCX  3 of 3"); })) << status_row();
  EXPECT_NE(status_row().find("P1B.TXT: passed over, not a picture"), std::string::npos) << status_row();
  term_->press("Home");
  EXPECT_TRUE(eventually([&] { return status_starts("P0.PCX  1 of 3"); })) << status_row();
  term_->press("End");
  EXPECT_TRUE(eventually([&] { return status_starts("P2.PCX  3 of 3"); })) << status_row();
  term_->press("Left");
  EXPECT_TRUE(eventually([&] { return status_starts("P1.PCX  2 of 3"); })) << status_row();
  term_->press("Escape");
  EXPECT_TRUE(eventually([&] { return term_->screen().find("DONE=0") != std::string::npos; })) << term_->screen();
  // The viewer has left the alternate screen, so the shell's own screen is back.
  EXPECT_EQ(term_->pane("#{alternate_on}"), "0");
}

TEST_F(TerminalBrowser, ZIAndGAsATerminalHasThem) {
  ASSERT_TRUE(eventually([&] { return status_starts("P0.PCX"); })) << status_row();
  // Fitted, the picture takes every row above the status row; at its own pixels (4 x 8 in a
  // cell) the 320 x 200 picture takes 25 rows.
  auto rows_drawn = [&] {
    // Read with its colour sequences: a row counts as drawn when it sets a foreground or
    // background colour.
    const std::string s = term_->screen(true);
    int rows = 0;
    for (size_t at = 0, end; at < s.size(); at = end + 1) {
      // A last row without a newline gives npos, cut here to the size, so it is still counted and
      // the loop then ends.
      end = std::min(s.find('\n', at), s.size());
      const std::string row = s.substr(at, end - at);
      rows += row.find("\x1b[38;") != std::string::npos || row.find("\x1b[48;") != std::string::npos;
    }
    return rows;
  };
  EXPECT_TRUE(eventually([&] { return rows_drawn() == kRows - 1; })) << rows_drawn();
  term_->press("z");
  // 200 lines / 8 = 25 rows, fewer than the 29 of the fitted picture, so the two states can't be
  // confused.
  EXPECT_TRUE(eventually([&] { return rows_drawn() == 25; })) << rows_drawn();
  term_->press("z");
  EXPECT_TRUE(eventually([&] { return rows_drawn() == kRows - 1; })) << rows_drawn();
  term_->press("i");
  EXPECT_TRUE(eventually([&] { return term_->screen().find("recognition:") != std::string::npos; })) << term_->screen();
  term_->press("i");
  EXPECT_TRUE(eventually([&] { return term_->screen().find("recognition:") == std::string::npos; }));
  // G: the names as a list; Down and Enter open the one chosen.
  term_->press("g");
  EXPECT_TRUE(eventually([&] {
    const std::string s = term_->screen();
    return s.find(" > P0.PCX") != std::string::npos && s.find("   P2.PCX") != std::string::npos;
  })) << term_->screen();
  EXPECT_TRUE(status_starts("grid: 1 of"));
  // Two steps lead from P0.PCX over P1.PCX to P2.PCX; the text file takes no place in between.
  term_->press("Down");
  term_->press("Down");
  EXPECT_TRUE(eventually([&] { return term_->screen().find(" > P2.PCX") != std::string::npos; })) << term_->screen();
  term_->press("Enter");
  EXPECT_TRUE(eventually([&] { return status_starts("P2.PCX"); })) << status_row();
  term_->press("q");
  EXPECT_TRUE(eventually([&] { return term_->screen().find("DONE=0") != std::string::npos; })) << term_->screen();
}

}  // namespace
