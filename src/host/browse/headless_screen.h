#pragma once
#include "host/browse/browser_screen.h"

namespace host::browse {

// The browser without a screen (--display=none): it hears only the keys typed with --keys; then
// a slide show waits out its times and anything else ends.
class HeadlessScreen final : public BrowserScreen {
 public:
  explicit HeadlessScreen(bool slide_show) : slide_show_(slide_show) {}

  void show(const Scene&) override {}
  BrowseEvent wait(int timeout_ms) override;
  void wake() override {}
  Size surface() const override { return {640, 480}; }
  GridLayout grid() const override { return grid_layout(surface(), {176, 156}); }

 private:
  bool slide_show_;
};

}  // namespace host::browse
