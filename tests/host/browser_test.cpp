// The picture browser of --view driven through a screen of the test's own: what it shows after
// each key, what it says, what it writes.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <thread>

#include "frontend/text_out.h"
#include "host/browse/browser.h"
#include "host/browse/folder.h"
#include "host/browse/names.h"
#include "host/png/png.h"
#include "support/command.h"
#include "support/pcx_fixture.h"
#include "support/temp_dir.h"

namespace {

using host::BrowseEvent;
using host::BrowseKey;
using host::Scene;
using host::ViewScale;
using Kind = BrowseEvent::Kind;

BrowseEvent key(BrowseKey k) {
  BrowseEvent e;
  e.kind = Kind::Key;
  e.key = k;
  return e;
}
BrowseEvent letter(char c) {
  BrowseEvent e = key(BrowseKey::Character);
  e.character = char32_t(c);
  return e;
}

// A screen of 640 x 480 whose user follows a script: each step gives the next event, once the
// condition on the last scene holds (the browser's threads may still be at work).
class ScriptedScreen final : public host::BrowserScreen {
 public:
  // A step without a condition is due at once. The event comes from a function, so that act can do
  // its work at the moment the browser asks, not when the script is written.
  struct Step {
    std::function<bool(const Scene&)> ready;
    std::function<BrowseEvent()> event;
  };
  std::deque<Step> steps;
  std::vector<Scene> scenes;

  void then(BrowseEvent e) { steps.push_back({nullptr, [e] { return e; }}); }
  void when(std::function<bool(const Scene&)> ready, BrowseEvent e) {
    steps.push_back({std::move(ready), [e] { return e; }});
  }
  void act(std::function<void()> action, BrowseEvent e) {
    steps.push_back({nullptr, [action, e] {
                       action();
                       return e;
                     }});
  }

  // Scenes are kept for the checks after the run, when the browser no longer exists, so a kept
  // pixel pointer would dangle; ids and sizes stay usable.
  void show(const Scene& scene) override {
    scenes.push_back(scene);
    scenes.back().picture.rgb = nullptr;  // the pixels are the browser's
  }
  // Answers in a fixed order: a wake-up first, then the end of the script, then the next step. An
  // event left at its defaults means nothing has happened yet, and the browser has to ask again.
  BrowseEvent wait(int timeout_ms) override {
    BrowseEvent e;
    // exchange reads and clears the flag in one step, so a wake from another thread cannot be lost
    // in between. Several wakes before one call give a single Woken.
    if (woken_.exchange(false)) {
      e.kind = Kind::Woken;
      return e;
    }
    if (steps.empty()) {
      // Out of script: a slide show runs on by its times, anything else is closed.
      if (timeout_ms >= 0 && slide_show) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(timeout_ms, 20)));
        return e;
      }
      e.kind = Kind::Closed;
      return e;
    }
    Step& step = steps.front();
    // With no scene yet there is nothing to test, and back() on an empty vector is undefined, so
    // the step counts as not ready.
    if (step.ready && !(scenes.empty() ? false : step.ready(scenes.back()))) {
      // The ten seconds count from the last step handed out, or from the screen's construction
      // before the first one. When they are over the rest of the script is dropped, and the call
      // below takes the out-of-script branch.
      if (std::chrono::steady_clock::now() - since_ > std::chrono::seconds(10)) {
        ADD_FAILURE() << "a step's condition never held";
        steps.clear();
        return wait(timeout_ms);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      return e;
    }
    // The event is made before the pop, since step refers to the front element, which pop_front
    // destroys.
    e = step.event();
    steps.pop_front();
    since_ = std::chrono::steady_clock::now();
    return e;
  }
  void wake() override { woken_ = true; }
  host::Size surface() const override { return {640, 480}; }
  host::GridLayout grid() const override { return host::grid_layout(surface(), {160, 120}); }

  bool slide_show = false;

 private:
  std::atomic<bool> woken_{false};
  std::chrono::steady_clock::time_point since_ = std::chrono::steady_clock::now();
};

// One folder, one screen and one message sink for a test. said comes before messages, which writes
// into it and so needs it built first and destroyed last.
struct Browse : ::testing::Test {
  test_support::TempDir dir;
  ScriptedScreen screen;
  frontend::TextOut said;
  host::Messages messages{said, false};

  void put_pcx(const std::string& name, int shade, int width = 320, int height = 200) {
    test_support::write_file(dir / name, test_support::pcx_8bit(test_support::test_blocks_8bit(width, height, shade)));
  }
  void put_text(const std::string& name) { test_support::write_file(dir / name, {'h', 'i', '\n'}); }

  // Every call builds a new browser, but the screen and the messages carry over, so a second run
  // adds to the scenes of the first unless they are cleared.
  void run(const std::vector<std::string>& words, host::browse::BrowseOptions options = {}) {
    host::browse::Browser browser(screen, messages, std::move(options));
    browser.run(host::browse::list_for_viewing(words));
  }
  std::vector<std::string> titles() const {
    std::vector<std::string> t;
    for (const Scene& s : screen.scenes)
      if (t.empty() || t.back() != s.title) t.push_back(s.title);
    return t;
  }
  // The names shown one after the other (the title's name, without a note).
  std::vector<std::string> shown_names() const {
    std::vector<std::string> names;
    for (const Scene& s : screen.scenes) {
      const std::string name = s.status.substr(0, s.status.find("  "));
      // Grid scenes do not count, and neighbours of the same name become one entry, so a key that
      // changes nothing leaves no trace in the list.
      if (!s.grid && (names.empty() || names.back() != name)) names.push_back(name);
    }
    return names;
  }
  std::string path(const std::string& name) const { return (dir / name).string(); }
};

bool has_line(const std::vector<std::string>& lines, const std::string& text) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

TEST_F(Browse, NextAndPreviousInNameOrderPassOverWhatIsNoPicture) {
  put_pcx("a2.pcx", 0);
  put_pcx("A10.PCX", 50);
  put_text("b.txt");
  put_pcx("c.pcx", 100);
  // The order is a2, A10, b.txt, c, starting at A10. Right steps over b.txt to c; Space and
  // PageDown find no later picture and stay there; Left gives A10, Home a2, End c, Backspace A10,
  // PageUp a2.
  for (BrowseKey k : {BrowseKey::Right, BrowseKey::Space, BrowseKey::PageDown, BrowseKey::Left, BrowseKey::Home,
                      BrowseKey::End, BrowseKey::Backspace, BrowseKey::PageUp})
    screen.then(key(k));
  run({path("A10.PCX")});
  EXPECT_EQ(shown_names(), (std::vector<std::string>{"A10.PCX", "c.pcx", "A10.PCX", "a2.pcx", "c.pcx", "A10.PCX",
                                                      "a2.pcx"}));
  // The overlay line says what was passed over, and standard error says it once.
  EXPECT_TRUE(std::any_of(screen.scenes.begin(), screen.scenes.end(), [](const Scene& s) {
    return s.note == "b.txt: passed over, not a picture" && s.note_opacity > 0.9f;
  }));
  const std::string err = said.text();
  EXPECT_NE(err.find("mavrok: b.txt: passed over: none of the picture formats"), std::string::npos) << err;
  // b.txt lies in the way three times, for Right, Left and Backspace, yet the first and the last
  // place found must be the same one.
  EXPECT_EQ(err.find("b.txt"), err.rfind("b.txt")) << err;
  EXPECT_EQ(messages.exit_code(), 0) << "a folder's other files are no failure";
}

TEST_F(Browse, ANamedFileThatIsNoPictureSaysSoAndTheFolderIsShown) {
  put_text("notes.txt");
  put_pcx("z.pcx", 0);
  run({path("notes.txt")});
  ASSERT_FALSE(screen.scenes.empty());
  EXPECT_EQ(shown_names().back(), "z.pcx");
  EXPECT_EQ(screen.scenes.back().note, "notes.txt: passed over, not a picture");
  // A file named by the user counts as a failure when it is no picture, unlike the b.txt met in
  // passing above.
  EXPECT_EQ(messages.exit_code(), 1);
}

TEST_F(Browse, ZGoesThroughItsScalesAndIShowsTheInformation) {
  put_pcx("a.pcx", 0);
  // Six presses make a full round and one step more: after 3x, which gives 960 x 600 where 2x
  // gives only 640 x 400, Z goes back to Fit.
  for (int i = 0; i < 6; ++i) screen.then(letter('z'));
  screen.then(letter('i'));
  screen.then(letter('I'));
  run({path("a.pcx")});
  std::vector<ViewScale> scales;
  for (const Scene& s : screen.scenes)
    if (scales.empty() || !(scales.back() == s.scale)) scales.push_back(s.scale);
  using K = ViewScale::Kind;
  // 320 x 200 on 640 x 480: 3x is the first factor that covers the surface.
  EXPECT_EQ(scales, (std::vector<ViewScale>{{K::Fit, 1}, {K::Monitor, 1}, {K::Pixels, 1}, {K::Pixels, 2},
                                            {K::Pixels, 3}, {K::Fit, 1}, {K::Monitor, 1}}));
  const Scene& with_info = screen.scenes[screen.scenes.size() - 2];
  EXPECT_TRUE(has_line(with_info.info, "type:        3, PCX file"));
  EXPECT_TRUE(has_line(with_info.info, "mode:        19 (svga)"));
  EXPECT_TRUE(has_line(with_info.info, "size:        320 x 200 on a 320 x 200 screen (320 x 240 on the monitor)"));
  EXPECT_TRUE(has_line(with_info.info, "colours:     256"));
  EXPECT_TRUE(has_line(with_info.info, "reader:      shown in mode 19 (svga)"));
  EXPECT_TRUE(has_line(with_info.info, "confidence:  high"));
  EXPECT_TRUE(has_line(with_info.info, "position:    1 of 1"));
  EXPECT_TRUE(screen.scenes.back().info.empty());
  EXPECT_EQ(with_info.own, (host::Size{320, 200}));
  EXPECT_EQ(with_info.monitor, (host::Size{320, 240}));
}

TEST_F(Browse, TheGridLeavesOutWhatIsNoPictureAndEnterOpensTheChosenOne) {
  for (const char* name : {"p1.pcx", "p2.pcx", "p3.pcx"}) put_pcx(name, name[1] * 10);
  put_text("p25.txt");
  screen.then(letter('g'));
  // Once every picture in view has its thumbnail:
  screen.when(
      [](const Scene& s) {
        // A cell's id stays 0 until its thumbnail is ready, which may be later than the grid
        // itself. The sizes checked below need this wait.
        return s.grid && s.count == 3 &&
               std::all_of(s.cells.begin(), s.cells.end(), [](const host::GridCell& c) { return c.thumbnail.id != 0; });
      },
      key(BrowseKey::Right));
  screen.then(key(BrowseKey::Right));
  screen.then(key(BrowseKey::Enter));
  run({path("p1.pcx")});
  const auto grid = std::find_if(screen.scenes.rbegin(), screen.scenes.rend(), [](const Scene& s) { return s.grid; });
  ASSERT_NE(grid, screen.scenes.rend());
  std::vector<std::string> names;
  for (const host::GridCell& c : grid->cells) names.push_back(c.name);
  EXPECT_EQ(names, (std::vector<std::string>{"p1.pcx", "p2.pcx", "p3.pcx"}));
  EXPECT_EQ(grid->selected, 2);
  // The thumbnail has the shape seen on the monitor: 320 x 200 is shown as 320 x 240, and half of
  // that is 160 x 120. Square pixels would give 160 x 100.
  EXPECT_EQ(grid->cells[0].thumbnail.width, 160);
  EXPECT_EQ(grid->cells[0].thumbnail.height, 120);
  EXPECT_FALSE(screen.scenes.back().grid);
  EXPECT_EQ(shown_names().back(), "p3.pcx");
}

TEST_F(Browse, AClickChoosesAndADoubleClickOpens) {
  for (const char* name : {"p1.pcx", "p2.pcx"}) put_pcx(name, 0);
  screen.then(letter('g'));
  BrowseEvent click;
  click.kind = Kind::DoubleClick;
  click.cell = 1;
  screen.then(click);
  run({path("p1.pcx")});
  EXPECT_EQ(shown_names().back(), "p2.pcx");
}

TEST_F(Browse, SSavesBesideTheFileUnderAFreeNameAndRReadsItAgain) {
  put_pcx("a.pcx", 0, 40, 30);
  test_support::write_file(dir / "a.pcx.png", {'k', 'e', 'e', 'p'});
  screen.then(letter('s'));
  screen.then(letter('s'));
  // The file changes only when wait hands out this step, after both S keys, so the saved pictures
  // are still 40 x 30.
  screen.act([&] { put_pcx("a.pcx", 7, 64, 48); }, letter('r'));
  run({path("a.pcx")});
  EXPECT_EQ(test_support::read_file(dir / "a.pcx.png"), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
  const auto first = host::read_png(dir / "a.pcx-2.png"), second = host::read_png(dir / "a.pcx-3.png");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->width, 40);
  EXPECT_TRUE(*first == *second);
  EXPECT_EQ(screen.scenes.back().own, (host::Size{64, 48})) << "R shows the file as it is now";
  EXPECT_EQ(screen.scenes.back().note, "a.pcx: read again");
  EXPECT_NE(said.text().find("mavrok: a.pcx: saved as "), std::string::npos);
}

// A DCX file: a table of offsets after its magic number, then the PCX pages.
std::vector<uint8_t> dcx_of(const std::vector<std::vector<uint8_t>>& pages) {
  std::vector<uint8_t> file{0xB1, 0x68, 0xDE, 0x3A};
  // The first page starts after the magic number, one offset a page and a closing zero: with two
  // pages 4 + 4 * 3 = 16. Each later offset adds the size of the page before it.
  uint32_t at = uint32_t(4 + 4 * (pages.size() + 1));
  for (const auto& page : pages) {
    for (int shift = 0; shift < 32; shift += 8) file.push_back(uint8_t(at >> shift));
    at += uint32_t(page.size());
  }
  file.insert(file.end(), 4, 0);
  for (const auto& page : pages) file.insert(file.end(), page.begin(), page.end());
  return file;
}

TEST_F(Browse, ADcxFileIsShownPageByPage) {
  put_pcx("a.pcx", 0);
  std::vector<std::vector<uint8_t>> pages;
  for (int n = 0; n < 2; ++n) pages.push_back(test_support::pcx_8bit(test_support::test_blocks_8bit(32 + 8 * n, 20, n)));
  test_support::write_file(dir / "fax.dcx", dcx_of(pages));
  put_pcx("z.pcx", 1);
  // Each page is a stop of its own, so two files and two pages make four places. Three Rights
  // reach z.pcx, and Left comes back to the second page, not to the first.
  for (BrowseKey k : {BrowseKey::Right, BrowseKey::Right, BrowseKey::Right, BrowseKey::Left}) screen.then(key(k));
  screen.then(letter('s'));
  screen.then(letter('i'));
  run({path("a.pcx")});
  EXPECT_EQ(shown_names(), (std::vector<std::string>{"a.pcx", "fax.dcx#1", "fax.dcx#2", "z.pcx", "fax.dcx#2"}));
  EXPECT_EQ(screen.scenes.back().own, (host::Size{40, 20})) << "the second page's own size";
  EXPECT_TRUE(has_line(screen.scenes.back().info, "name:        fax.dcx#2"));
  EXPECT_TRUE(has_line(screen.scenes.back().info, "position:    3 of 4"));
  const auto saved = host::read_png(dir / "fax.dcx#2.png");
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->width, 40);
  EXPECT_EQ(messages.exit_code(), 0);
}

TEST_F(Browse, ASlideShowEndsAfterTheLastOrStartsAgain) {
  put_pcx("a.pcx", 0);
  put_pcx("b.pcx", 1);
  // Without it the first run would be closed as soon as the script is empty, before the 0.02 s of
  // a.pcx are over.
  screen.slide_show = true;
  host::browse::BrowseOptions once;
  once.slideshow_s = 0.02;
  run({dir.path().string()}, once);
  EXPECT_EQ(shown_names(), (std::vector<std::string>{"a.pcx", "b.pcx"}));

  screen.scenes.clear();
  once.loop = true;
  // The show goes on until a key ends it: here once it has come round to a.pcx twice.
  screen.when([&](const Scene&) { return shown_names().size() >= 4; }, letter('q'));
  run({dir.path().string()}, once);
  const std::vector<std::string> names = shown_names();
  ASSERT_GE(names.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 4),
            (std::vector<std::string>{"a.pcx", "b.pcx", "a.pcx", "b.pcx"}));
}

TEST_F(Browse, ShuffledTheFileGivenComesFirstAndEveryOneOnce) {
  for (int i = 0; i < 8; ++i) put_pcx("p" + std::to_string(i) + ".pcx", i);
  // Seven steps from the first picture reach all eight; the sorted names having no equal
  // neighbours then proves that none came twice.
  for (int i = 0; i < 7; ++i) screen.then(key(BrowseKey::Right));
  host::browse::BrowseOptions shuffled;
  shuffled.shuffle = true;
  shuffled.seed = 7;
  run({path("p5.pcx")}, shuffled);
  std::vector<std::string> names = shown_names();
  ASSERT_EQ(names.size(), 8u);
  EXPECT_EQ(names[0], "p5.pcx");
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::unique(names.begin(), names.end()), names.end());
}

TEST_F(Browse, ADroppedFolderOrFileOpensIt) {
  put_pcx("a.pcx", 0);
  std::filesystem::create_directory(dir / "more");
  put_pcx("more/m1.pcx", 1);
  put_pcx("more/m2.pcx", 2);
  BrowseEvent drop;
  drop.kind = Kind::Drop;
  drop.paths = {(dir / "more").string()};
  screen.then(drop);
  screen.then(key(BrowseKey::Right));
  // Dropping m2.pcx alone still lists its folder, hence 2 of 2 in the status. The name is on the
  // screen already, so shown_names gets no new entry.
  drop.paths = {(dir / "more" / "m2.pcx").string()};
  screen.then(drop);
  run({path("a.pcx")});
  EXPECT_EQ(shown_names(), (std::vector<std::string>{"a.pcx", "m1.pcx", "m2.pcx"}));
  EXPECT_NE(screen.scenes.back().status.find("2 of 2"), std::string::npos) << screen.scenes.back().status;
}

TEST_F(Browse, APictureTheReaderRefusesIsShownAsItsReason) {
  put_pcx("a.pcx", 0);
  host::browse::BrowseOptions on_cga;
  on_cga.render.adapter = mavrok::Adapter::Cga;  // which has no mode of 256 colours
  run({path("a.pcx")}, on_cga);
  const Scene& last = screen.scenes.back();
  EXPECT_EQ(last.picture.id, 0u);
  EXPECT_EQ(last.empty,
            "a.pcx: not shown: the cga adapter has no mode for a PCX version 5, 320 x 200, 256 colours; mode 19 with "
            "--adapter=svga shows it");
  EXPECT_EQ(last.note, last.empty);
  EXPECT_EQ(messages.exit_code(), 1);
}

TEST(BrowseFolder, NameOrderAsAFileManagerShowsIt) {
  // Digits compare as numbers, so 2 comes before 10. Pic2, pic02 and pic2 tie until their bytes
  // decide, where P sorts before p and 0 before 2.
  std::vector<std::string> names = {"pic10.pcx", "Pic2.pcx", "pic1.pcx", "b.img", "A.OGF", "pic02.pcx", "pic2.pcx"};
  std::sort(names.begin(), names.end(), host::browse::name_order);
  // Names alike but for case and leading zeros go by their bytes.
  EXPECT_EQ(names, (std::vector<std::string>{"A.OGF", "b.img", "pic1.pcx", "Pic2.pcx", "pic02.pcx", "pic2.pcx",
                                             "pic10.pcx"}));
}

TEST(BrowseFolder, NamesAreShownNeverObeyed) {
  EXPECT_EQ(host::browse::shown_name("dir/holiday photo 1995.pcx"), "holiday photo 1995.pcx");
  EXPECT_EQ(host::browse::shown_name("a\x1b]2;x\x07.pcx"), "a\\033]2;x\\x07.pcx");
  // A backslash is doubled so that it cannot be taken for the start of an escape that shown_name
  // made.
  EXPECT_EQ(host::browse::shown_name("back\\slash\ttab"), "back\\\\slash\\ttab");
  // C3 A9 is a printable letter in UTF-8 and stays. FF cannot occur in UTF-8, and C2 9B is the
  // control character U+009B, so both are written as escapes, byte by byte.
  EXPECT_EQ(host::browse::shown_name("caf\xc3\xa9\xff\xc2\x9b.pcx"), "caf\xc3\xa9\\xFF\\xC2\\x9B.pcx");
}

}  // namespace
