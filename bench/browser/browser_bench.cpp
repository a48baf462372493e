// Figures of the picture browser (--view): the first picture on screen after the start, the next
// picture, a grid of 200 thumbnails filled, and the CPU the program takes while a picture is shown.
// The window runs under Xvfb, the terminal under tmux. It prints figures and asserts nothing.
//
//   build/bench_browser [runs]
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "frontend/text_out.h"
#include "host/browse/browser.h"
#include "host/browse/folder.h"
#include "host/run/display_modules.h"
#include "support/child_process.h"
#include "support/pcx_fixture.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "support/tmux_session.h"
#include "support/x_display.h"
#include "x_watch.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kPictures = 200;

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

std::string picture_name(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "P%03d.PCX", i);
  return name;
}

// 640 x 480 in 256 colours, busy enough that every line is packed anew; no colour is black.
void make_pictures(const fs::path& dir) {
  for (int i = 0; i < kPictures; ++i)
    test_support::write_file(dir / picture_name(i), test_support::pcx_8bit(test_support::test_picture_8bit(640, 480, i)));
}

struct Figures {
  std::vector<double> values;
  void add(double v) { values.push_back(v); }
  double at(double q) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[size_t(q * double(values.size() - 1) + 0.5)];
  }
  void print(const char* what) {
    if (values.empty()) {
      std::printf("%-52s (no figures)\n", what);
      return;
    }
    std::printf("%-52s median %7.1f ms  (min %.1f, max %.1f, %zu runs)\n", what, at(0.5), at(0), at(1), values.size());
  }
};

// ---- From outside: the program started under Xvfb ----

// The process's CPU time so far, all its threads (user and system), in seconds.
double cpu_seconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The fields after the command's name (which may hold spaces) in parentheses: utime is the 12th.
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  double utime = 0, stime = 0;
  for (int i = 1; i <= 13 && fields >> field; ++i) {
    if (i == 12) utime = std::stod(field);
    if (i == 13) stime = std::stod(field);
  }
  return (utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// The share of one core the process takes over 10 seconds, from 1.5 s on.
double idle_share(pid_t pid) {
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  const double before = cpu_seconds(pid);
  std::this_thread::sleep_for(std::chrono::seconds(10));
  return (cpu_seconds(pid) - before) / 10 * 100;
}

void from_outside(const fs::path& dir, int runs) {
  test_support::VirtualDisplay x(1280, 1024);
  if (!x.ok()) {
    std::printf("window: %s\n", x.why_not().c_str());
    return;
  }
  XWatch watch(x.name());
  if (!watch.ok()) return;
  const fs::path mavrok = fs::absolute(test_support::mavrok_binary());
  const std::string title = "MAVROK \u2013 " + picture_name(0);
  Figures first;
  for (int run = 0; run < runs; ++run) {
    {
      const Clock::time_point start = Clock::now();
      test_support::ChildProcess child(mavrok, {"--view", "--display=window", picture_name(0)}, dir,
                                       {"DISPLAY=" + x.name()});
      while (ms_since(start) < 5000 && !watch.shows(title)) std::this_thread::sleep_for(std::chrono::microseconds(250));
      if (ms_since(start) < 5000) first.add(ms_since(start));
      if (run + 1 == runs) {
        std::printf("%-52s %7.2f %% of a core (10 s, clock ticks of 10 ms)\n",
                    "window: CPU while the picture is shown", idle_share(child.pid()));
      }
    }
    // The window of this run gone before the next one starts.
    const Clock::time_point ended = Clock::now();
    while (ms_since(ended) < 2000 && watch.shows(title)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  first.print("window: start to the first picture on screen");
}

void terminal_idle(const fs::path& dir) {
  test_support::TmuxSession term(100, 30, dir);
  if (!term.ok()) return;
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  term.run_line("exec " + fs::absolute(test_support::mavrok_binary()).string() + " --view --display=terminal " +
                picture_name(0));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const pid_t pid = pid_t(std::stoi("0" + term.pane("#{pane_pid}")));
  if (pid <= 0) return;
  std::printf("%-52s %7.2f %% of a core (10 s, clock ticks of 10 ms)\n", "terminal: CPU while the picture is shown",
              idle_share(pid));
}

// ---- From inside: the browser with a screen that follows a script ----

// Passes the scenes on to a real screen (or to none) and times them; its user follows `next`.
class TimedScreen final : public host::BrowserScreen {
 public:
  TimedScreen(host::BrowserScreen* inner, host::GridLayout grid) : inner_(inner), grid_(grid) {}

  std::function<host::BrowseEvent(const host::Scene*)> next;  // the last scene shown, or none

  void show(const host::Scene& scene) override {
    if (inner_) inner_->show(scene);
    last_ = scene;
    shown_ = true;
  }
  host::BrowseEvent wait(int timeout_ms) override {
    const host::BrowseEvent e = next(shown_ ? &last_ : nullptr);
    shown_ = false;
    if (e.kind != host::BrowseEvent::Kind::None) return e;
    std::unique_lock lock(mutex_);
    woken_.wait_for(lock, std::chrono::milliseconds(timeout_ms < 0 ? 1000 : timeout_ms), [&] { return wakes_ > 0; });
    host::BrowseEvent woke;
    if (wakes_ > 0) woke.kind = host::BrowseEvent::Kind::Woken;
    wakes_ = 0;
    return woke;
  }
  void wake() override {
    std::lock_guard lock(mutex_);
    ++wakes_;
    woken_.notify_one();
  }
  host::Size surface() const override { return inner_ ? inner_->surface() : host::Size{1280, 1024}; }
  host::GridLayout grid() const override { return grid_; }

 private:
  host::BrowserScreen* inner_;
  host::GridLayout grid_;
  host::Scene last_;
  bool shown_ = false;
  std::mutex mutex_;
  std::condition_variable woken_;
  int wakes_ = 0;
};

host::BrowseEvent key(host::BrowseKey k, char32_t c = 0) {
  host::BrowseEvent e;
  e.kind = host::BrowseEvent::Kind::Key;
  e.key = k;
  e.character = c;
  return e;
}

void browse(TimedScreen& screen, const fs::path& dir) {
  frontend::TextOut said;
  host::Messages messages(said, true);
  host::browse::Browser browser(screen, messages, {});
  browser.run(host::browse::list_for_viewing({(dir / picture_name(0)).string()}));
}

// Right, once the picture shown was read `pause_ms` ago (the neighbours read ahead meanwhile),
// timed from the key to the next picture drawn.
Figures next_pictures(host::BrowserScreen* window, const fs::path& dir, int pause_ms, int steps) {
  Figures next;
  TimedScreen screen(window, host::grid_layout({1280, 1024}, {176, 156}));
  uint64_t shown_id = 0;
  Clock::time_point pressed{};
  bool waiting = false;
  int taken = 0;
  screen.next = [&](const host::Scene* scene) {
    if (scene && scene->picture.id != shown_id) {
      if (waiting) next.add(ms_since(pressed));
      shown_id = scene->picture.id;
      waiting = false;
    }
    if (waiting) return host::BrowseEvent{};
    if (taken++ == steps) return key(host::BrowseKey::Escape);
    std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
    pressed = Clock::now();
    waiting = true;
    return key(host::BrowseKey::Right);
  };
  browse(screen, dir);
  return next;
}

// G with every thumbnail of the folder in view, timed until the last one is made.
Figures grid_filled(const fs::path& dir, int runs) {
  Figures filled;
  for (int run = 0; run < runs; ++run) {
    host::GridLayout grid;
    grid.columns = 20, grid.rows = kPictures / 20, grid.cell = {176, 156};
    TimedScreen screen(nullptr, grid);
    Clock::time_point pressed{};
    int phase = 0;  // G to come, the grid filling, the grid to leave, the end
    screen.next = [&](const host::Scene* scene) {
      switch (phase) {
        case 0:
          phase = 1;
          pressed = Clock::now();
          return key(host::BrowseKey::Character, U'g');
        case 1: {
          const bool all = scene && scene->grid && std::count_if(scene->cells.begin(), scene->cells.end(), [](const host::GridCell& c) {
                                                      return c.thumbnail.id != 0 || !c.instead.empty();
                                                    }) == kPictures;
          if (all) filled.add(ms_since(pressed));
          if (!all && ms_since(pressed) < 20000) return host::BrowseEvent{};
          phase = 2;
          return key(host::BrowseKey::Escape);
        }
        default: return key(host::BrowseKey::Escape);
      }
    };
    browse(screen, dir);
  }
  return filled;
}

void from_inside(const fs::path& dir, int runs) {
  test_support::VirtualDisplay x(1280, 1024);
  std::unique_ptr<host::BrowserScreen> window;
  std::string why;
  if (x.ok()) {
    setenv("DISPLAY", x.name().c_str(), 1);
    window = host::load_browser_window(&why);
  }
  if (!window) std::printf("window: %s; the next pictures are timed without drawing\n", why.c_str());
  const char* where = window ? "window" : "no screen";
  Figures ahead = next_pictures(window.get(), dir, 300, 20);
  Figures at_once = next_pictures(window.get(), dir, 0, 100);
  window.reset();
  std::printf("%s: ", where);
  ahead.print("next picture, read ahead (Right 300 ms after the last)");
  std::printf("%s: ", where);
  at_once.print("next picture, keys back to back");
  grid_filled(dir, runs).print("grid of 200 thumbnails filled after G");
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  if (!fs::exists(test_support::mavrok_binary())) {
    std::fprintf(stderr, "no %s: build first\n", test_support::mavrok_binary().c_str());
    return 1;
  }
  test_support::TempDir dir;
  make_pictures(dir.path());
  std::printf("%d pictures of 640 x 480 in 256 colours (PCX, mode 257), %u hardware threads\n", kPictures,
              std::thread::hardware_concurrency());
  from_outside(dir.path(), runs);
  terminal_idle(dir.path());
  from_inside(dir.path(), runs);
  return 0;
}
