#pragma once
#include <chrono>
#include <deque>
#include <memory>
#include <string>

#include "host/browse/browser_screen.h"
#include "host/show/terminal/terminal_session.h"
#include "host/show/terminal_keys.h"

namespace host {

// The picture browser on the terminal (--view --display=terminal): the picture above a status row
// that names it, Z between fitted and the mode's own pixels (a symbol cell counts as 4 x 8 pixels,
// a terminal's pixel cell as its pixels), the information at the top left, and the grid as a list
// of names, a row each. The keys are the window's where a terminal has them. A scene that differs
// only in its status row or title (a fading note) redraws no picture.
class BrowserTerminal final : public BrowserScreen {
 public:
  // nullptr when standard output is not a terminal.
  static std::unique_ptr<BrowserTerminal> open();

  void show(const Scene& scene) override;
  BrowseEvent wait(int timeout_ms) override;
  void wake() override { TerminalSession::wake(); }
  Size surface() const override;
  GridLayout grid() const override;
  bool zooms() const override { return false; }

 private:
  using Layout = TerminalSession::Layout;
  using Clock = std::chrono::steady_clock;

  explicit BrowserTerminal(std::unique_ptr<TerminalSession> session) : session_(std::move(session)) {}
  Size cell_pixels(const Layout& layout) const;
  std::string drawn_key(const Scene& scene, const Layout& layout) const;
  std::string picture(const Scene& scene, const Layout& layout) const;
  std::string list(const Scene& scene, const Layout& layout) const;
  void take_keys();

  std::unique_ptr<TerminalSession> session_;
  TerminalKeyReader keys_;
  std::deque<BrowseEvent> pending_;
  std::string drawn_;  // what the picture rows show, as drawn_key() tells it
  std::string title_;
};

}  // namespace host
