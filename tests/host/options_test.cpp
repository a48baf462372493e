#include <gtest/gtest.h>

#include "host/headless.h"
#include "host/keys.h"
#include "host/options.h"
#include "platform/png.h"
#include "support/temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Words = std::vector<std::string>;

host::ParsedOptions parse(const Words& words) { return host::parse_options(words); }

TEST(HostKeys, NamesGiveTheirConsoleBytes) {
  const std::pair<const char*, Bytes> cases[] = {
      {"Esc", {27}},       {"ENTER", {13}},    {"backspace", {8}}, {"PgUp", {0, 0x49}}, {"pgdn", {0, 0x51}},
      {"Home", {0, 0x47}}, {"End", {0, 0x4F}}, {"Space", {32}},    {"Comma", {44}},     {"C", {'C'}},
      {"c", {'c'}},        {"7", {'7'}},       {"~", {'~'}},
  };
  for (const auto& [name, bytes] : cases) EXPECT_EQ(host::key_bytes(name), bytes) << name;
  for (const char* bad : {"", " ", "\t", "Escape", "F1", "ab", "\xc3\xa4", "\x7f"}) {
    EXPECT_FALSE(host::key_bytes(bad)) << bad;
  }
}

TEST(HostKeys, ListsAreTypedInOrder) {
  EXPECT_EQ(host::parse_key_list("C,Home,Esc").bytes, (Bytes{'C', 0, 0x47, 27}));
  EXPECT_TRUE(host::parse_key_list("").bytes.empty());
  EXPECT_EQ(host::parse_key_list("C,Bogus,Esc").bad_name, "Bogus");
  EXPECT_FALSE(host::parse_key_list("C,").bad_name.empty());
  EXPECT_FALSE(host::parse_key_list(",C").bad_name.empty());
}

TEST(HostOptions, OptionsStopAtTheFirstOtherWord) {
  const auto p = parse({"--batch", "--adapter=ega", "BILD.PCX", "--display=none", "3"});
  ASSERT_EQ(p.error, "");
  EXPECT_TRUE(p.options.batch);
  EXPECT_EQ(p.options.adapter, platform::Profile::Ega);
  EXPECT_EQ(p.options.display, host::DisplayChoice::Auto);
  EXPECT_EQ(p.options.words, (Words{"BILD.PCX", "--display=none", "3"}));
  EXPECT_EQ(parse({"--", "--batch", "3"}).options.words, (Words{"--batch", "3"}));
  EXPECT_FALSE(parse({"--", "--batch"}).options.batch);
  EXPECT_EQ(parse({"-x", "3"}).options.words, (Words{"-x", "3"})) << "one dash is a DOS word";
}

TEST(HostOptions, ValuesAndDefaults) {
  const auto defaults = parse({"A", "3", "18"}).options;
  EXPECT_EQ(defaults.adapter, platform::Profile::Svga);
  EXPECT_EQ(defaults.display, host::DisplayChoice::Auto);
  EXPECT_FALSE(defaults.screenshots || defaults.png || defaults.batch || !defaults.keys.empty());
  const auto p = parse(
      {"--display=terminal", "--display=none", "--screenshots=s", "--png=p/q", "--keys=Esc", "--adapter=hercules"});
  ASSERT_EQ(p.error, "");
  EXPECT_EQ(p.options.display, host::DisplayChoice::None) << "the last one counts";
  EXPECT_EQ(p.options.screenshots, std::filesystem::path("s"));
  EXPECT_EQ(p.options.png, std::filesystem::path("p/q"));
  EXPECT_EQ(p.options.keys, Bytes{27});
  EXPECT_EQ(p.options.adapter, platform::Profile::Hercules);
  for (const char* adapter : {"svga", "vga", "ega", "cga", "hercules"}) {
    EXPECT_EQ(parse({std::string("--adapter=") + adapter}).error, "") << adapter;
  }
}

TEST(HostOptions, WrongOptionsNameThemselves) {
  const std::pair<const char*, const char*> cases[] = {
      {"--frobnicate", "--frobnicate"}, {"--adapter=mda", "mda"},     {"--display", "--display"},
      {"--keys=Esc,Foo", "Foo"},        {"--version=2", "--version"}, {"--png", "--png"},
  };
  for (const auto& [option, named] : cases) {
    const auto p = parse({option, "A", "3"});
    EXPECT_NE(p.error.find(named), std::string::npos) << option << ": " << p.error;
    EXPECT_EQ(p.error.find('\n'), std::string::npos);
  }
}

TEST(HostRecording, PictureNamesAndScreenshotNumbers) {
  EXPECT_EQ(host::png_name_for("BILD.PCX"), "BILD.png");
  EXPECT_EQ(host::png_name_for("BILD"), "BILD.png");
  EXPECT_EQ(host::png_name_for("LANGER~1.PCX"), "LANGER~1.png");
  EXPECT_EQ(host::png_name_for("../X.PCX"), ".._X.png") << "never a path out of the directory";
  EXPECT_EQ(host::png_name_for("...PCX"), "_...png");
  EXPECT_EQ(host::screenshot_name(1), "0001.png");
  EXPECT_EQ(host::screenshot_name(12345), "12345.png");
}

struct CountingHost : platform::ConsoleHost {
  int waits = 0, returns = 0, idles = 0;
  std::string shown;
  void key_wait_started(platform::Machine&) override { ++waits; }
  void routine_returned(platform::Machine&) override { ++returns; }
  void picture_shown(platform::Machine&, std::string_view name) override { shown = name; }
  void idle(platform::Machine&, int, bool) override { ++idles; }
};

TEST(HostRecording, SavesAndForwardsToTheDisplayItWraps) {
  test_support::TempDir dir;
  platform::Machine pc(platform::Profile::Vga);
  CountingHost display;
  std::ostringstream warnings;
  host::RecordingHost recorder(display, dir / "shots", dir.path(), warnings);
  std::filesystem::create_directory(dir / "shots");
  recorder.key_wait_started(pc);
  recorder.key_wait_started(pc);
  recorder.routine_returned(pc);
  recorder.picture_shown(pc, "BILD.PCX");
  recorder.idle(pc, 10, false);
  EXPECT_EQ(display.waits, 2);
  EXPECT_EQ(display.returns, 1);
  EXPECT_EQ(display.shown, "BILD.PCX");
  EXPECT_EQ(display.idles, 1);
  EXPECT_EQ(test_support::list_dir(dir / "shots"), (Words{"0001.png", "0002.png"}));
  const auto frame = platform::read_png(dir / "BILD.png");
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->width, 720) << "mode 3 on a VGA: 80 x 25 cells of 9 x 16";
  EXPECT_EQ(warnings.str(), "");
}

TEST(HostRecording, AFailedSaveWarnsOnce) {
  test_support::TempDir dir;
  platform::Machine pc(platform::Profile::Vga);
  CountingHost display;
  std::ostringstream warnings;
  host::RecordingHost recorder(display, dir / "missing", std::nullopt, warnings);
  recorder.key_wait_started(pc);
  recorder.key_wait_started(pc);
  const std::string said = warnings.str();
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_EQ(display.waits, 2);
}

TEST(HostHeadless, NobodyAtTheKeyboard) {
  auto clock = std::make_shared<platform::ManualClock>();
  platform::MachineOptions o;
  o.clock = clock;
  platform::Machine pc(o);
  host::HeadlessHost headless;
  headless.idle(pc, 20, true);
  EXPECT_TRUE(pc.keyboard().empty());
  EXPECT_EQ(clock->now().total_hundredths(), 2u) << "a wait with a display time sleeps it out";
  headless.idle(pc, 20, false);
  EXPECT_EQ(pc.keyboard().pop(), 27);
}

}  // namespace
