/*
 * Runs the picture browser once: lists the pictures for the option words, picks a screen, copies
 * the relevant options and lets the browser work until it returns. The listing comes first, so an
 * empty one ends the run before a display module is loaded. While the terminal is the screen,
 * messages are held back until that screen has been destroyed.
 */
#include "host/run/browser_run.h"

#include <unistd.h>

#include <cstdlib>

#include "host/browse/browser.h"
#include "host/browse/headless_screen.h"
#include "host/run/display_modules.h"

namespace host {

namespace {

struct ChosenScreen {
  std::unique_ptr<BrowserScreen> screen;
  bool on_terminal = false;
  std::string option, why;  // when there is none: the option asked for, and why not
};

// None and Auto end with a screen, since Auto falls back to the headless one. Window and Terminal
// may leave it null, and then option and why say what to report.
ChosenScreen choose_screen(const Options& options) {
  ChosenScreen chosen;
  std::string missing;
  const bool slide_show = options.slideshow_s.has_value();
  switch (options.display) {
    case DisplayChoice::None: chosen.screen = std::make_unique<browse::HeadlessScreen>(slide_show); break;
    case DisplayChoice::Window:
      if (window_system_reachable()) chosen.screen = load_browser_window(&missing);
      // The loader leaves the text empty when the module's opener answered nullptr, and it stays
      // empty when neither variable is set; the fixed sentence serves both. Otherwise it reads
      // like "mavrok-window.so: not installed".
      if (!chosen.screen)
        chosen.why = missing.empty()
                         ? "no window can be opened (neither DISPLAY nor WAYLAND_DISPLAY reaches a window system)"
                         : missing;
      chosen.option = "--display=window";
      break;
    case DisplayChoice::Terminal:
      chosen.screen = load_browser_terminal(&missing);
      chosen.on_terminal = chosen.screen != nullptr;
      if (!chosen.screen)
        chosen.why = missing.empty() ? "standard output is no terminal" : missing;
      chosen.option = "--display=terminal";
      break;
    case DisplayChoice::Auto:
      if (window_system_reachable()) chosen.screen = load_browser_window(&missing);
      // Reached also when a window was tried and failed; that reason is dropped, because Auto
      // refuses nothing.
      if (!chosen.screen && isatty(STDOUT_FILENO)) {
        chosen.screen = load_browser_terminal(&missing);
        chosen.on_terminal = chosen.screen != nullptr;
      }
      if (!chosen.screen) chosen.screen = std::make_unique<browse::HeadlessScreen>(slide_show);
      break;
  }
  return chosen;
}

browse::BrowseOptions browse_options(const Options& options) {
  browse::BrowseOptions b;
  b.render.type = options.type;
  b.render.mode = options.mode;
  // Without a given adapter, b.render keeps its own default.
  if (options.adapter_given) b.render.adapter = mavrok::Adapter(int(options.adapter));
  b.slideshow_s = options.slideshow_s;
  b.loop = options.loop;
  b.shuffle = options.shuffle;
  b.keys = options.keys;
  return b;
}

}  // namespace

int run_browser(const Options& options, Messages& messages) {
  browse::Listing listing = browse::list_for_viewing(options.words);
  if (listing.entries.empty()) {
    for (const auto& [word, why] : listing.problems) messages.failure(word, why);
    if (listing.problems.empty()) messages.failure("--view", "nothing to show");
    return messages.exit_code();
  }
  ChosenScreen chosen = choose_screen(options);
  if (!chosen.screen) {
    messages.refusal(chosen.option, chosen.why);
    return messages.exit_code();
  }
  // The terminal's picture takes its alternate screen: the messages wait until it is gone.
  if (chosen.on_terminal) messages.hold();
  {
    // The browser refers to the screen, so this block ends its life before the screen is reset.
    browse::Browser browser(*chosen.screen, messages, browse_options(options));
    browser.run(std::move(listing));
  }
  chosen.screen.reset();
  messages.release();
  return messages.exit_code();
}

}  // namespace host
