/*
 * Checks the path from the command line to a run without a person at it. Names of keys become
 * console bytes, and parse_options turns the leading words into an options structure, leaving the
 * rest as program words or returning an error text. The help and the manual page are compared with
 * the options they describe. The last tests drive RecordingHost, which saves pictures and passes
 * the calls on to the display it wraps, and HeadlessHost, which answers waits itself.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>

#include "host/run/headless.h"
#include "host/options/keys.h"
#include "host/options/options.h"
#include "host/png/png.h"
#include "support/temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Words = std::vector<std::string>;

host::ParsedOptions parse(const Words& words) { return host::parse_options(words); }

TEST(HostKeys, NamesGiveTheirConsoleBytes) {
  // Key names are matched without regard to case, but a single character stands for itself, so "C"
  // and "c" give different bytes. Keys without a character give two bytes, 0 and then the scan
  // code, as PgUp gives 0, 0x49.
  const std::pair<const char*, Bytes> cases[] = {
      {"Esc", {27}},       {"ENTER", {13}},    {"backspace", {8}}, {"PgUp", {0, 0x49}}, {"pgdn", {0, 0x51}},
      {"Home", {0, 0x47}}, {"End", {0, 0x4F}}, {"Space", {32}},    {"Comma", {44}},     {"C", {'C'}},
      {"c", {'c'}},        {"7", {'7'}},       {"~", {'~'}},
  };
  for (const auto& [name, bytes] : cases) EXPECT_EQ(host::key_bytes(name), bytes) << name;
  // A lone character counts only if it is visible ASCII: a blank must be written as Space, and
  // both DEL and the two UTF-8 bytes of a letter such as 0xC3 0xA4 are refused.
  for (const char* bad : {"", " ", "\t", "Escape", "F1", "ab", "\xc3\xa4", "\x7f"}) {
    EXPECT_FALSE(host::key_bytes(bad)) << bad;
  }
}

TEST(HostKeys, ListsAreTypedInOrder) {
  // The comma separates the names, which is why the key itself has to be called Comma. Home adds
  // two bytes, so three names give four bytes here.
  EXPECT_EQ(host::parse_key_list("C,Home,Esc").bytes, (Bytes{'C', 0, 0x47, 27}));
  EXPECT_TRUE(host::parse_key_list("").bytes.empty());
  EXPECT_EQ(host::parse_key_list("C,Bogus,Esc").bad_name, "Bogus");
  // An empty list is valid and types nothing, but an empty name beside a comma is an error, and
  // bad_name must then still hold some text for the message.
  EXPECT_FALSE(host::parse_key_list("C,").bad_name.empty());
  EXPECT_FALSE(host::parse_key_list(",C").bad_name.empty());
}

TEST(HostOptions, OptionsStopAtTheFirstOtherWord) {
  // BILD.PCX ends the options, so the --display=none after it stays an ordinary word and display
  // keeps its default, Auto.
  const auto p = parse({"--batch", "--adapter=ega", "BILD.PCX", "--display=none", "3"});
  ASSERT_EQ(p.error, "");
  EXPECT_TRUE(p.options.batch);
  EXPECT_EQ(p.options.adapter, platform::Profile::Ega);
  EXPECT_EQ(p.options.display, host::DisplayChoice::Auto);
  EXPECT_EQ(p.options.words, (Words{"BILD.PCX", "--display=none", "3"}));
  // The first "--" ends the options and is dropped itself. What follows is kept even if it looks
  // like an option, which lets a file be named "--batch".
  EXPECT_EQ(parse({"--", "--batch", "3"}).options.words, (Words{"--batch", "3"}));
  EXPECT_FALSE(parse({"--", "--batch"}).options.batch);
  EXPECT_EQ(parse({"--quiet", "--", "-h", "3"}).options.words, (Words{"-h", "3"}));
  EXPECT_EQ(parse({"-x", "3"}).options.words, (Words{"-x", "3"})) << "one dash is a DOS word";
  EXPECT_EQ(parse({"--batch", "-1.PCX", "3"}).options.words, (Words{"-1.PCX", "3"}));
  EXPECT_EQ(parse({"-", "3"}).options.words, (Words{"-", "3"}));
  EXPECT_EQ(parse({}).options.words, Words{});
  EXPECT_EQ(parse({"--batch"}).options.words, Words{});
}

TEST(HostOptions, TheLinuxWays) {
  const auto spaced = parse({"--adapter", "vga", "--png", "out", "--keys", "Esc", "BILD.PCX"});
  ASSERT_EQ(spaced.error, "");
  EXPECT_EQ(spaced.options.adapter, platform::Profile::Vga);
  EXPECT_TRUE(spaced.options.adapter_given);
  EXPECT_EQ(spaced.options.png, std::filesystem::path("out"));
  EXPECT_EQ(spaced.options.keys, Bytes{27});
  EXPECT_EQ(spaced.options.words, Words{"BILD.PCX"});
  EXPECT_EQ(parse({"--png", "--batch"}).options.png, std::filesystem::path("--batch")) << "a value as it stands";
  EXPECT_TRUE(parse({"-h"}).options.help);
  EXPECT_TRUE(parse({"-V"}).options.version);
  // Short options can be bundled behind one dash, so -hV sets both flags.
  const auto both = parse({"-hV", "A"}).options;
  EXPECT_TRUE(both.help && both.version);
  EXPECT_EQ(parse({"--adap=cga"}).options.adapter, platform::Profile::Cga) << "an unambiguous beginning";
  EXPECT_TRUE(parse({"--qu"}).options.quiet);
}

TEST(HostOptions, ValuesAndDefaults) {
  const auto defaults = parse({"A", "3", "18"}).options;
  EXPECT_EQ(defaults.adapter, platform::Profile::Svga);
  EXPECT_FALSE(defaults.adapter_given);
  EXPECT_EQ(defaults.display, host::DisplayChoice::Auto);
  // One check for all the unset fields. The keys are tested the other way round, since an empty
  // list is their default.
  EXPECT_FALSE(defaults.screenshots || defaults.png || defaults.batch || defaults.quiet || !defaults.keys.empty());
  EXPECT_EQ(defaults.tool, host::HostTool::None);
  // A repeated option is no error: the second --display overwrites the first.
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

TEST(HostOptions, HostToolsAndTheirValues) {
  // The tool is set by the option that names it, here --to-png, while --aspect, --type and --mode
  // only fill in fields beside it. The words left over are the tool's files.
  const auto png = parse({"--to-png=pngs", "--aspect=4:3", "--type=6", "--mode=hg", "--adapter=hercules", "a.ogf"});
  ASSERT_EQ(png.error, "");
  EXPECT_EQ(png.options.tool, host::HostTool::ToPng);
  EXPECT_EQ(png.options.to_png, std::filesystem::path("pngs"));
  EXPECT_EQ(png.options.aspect, host::Aspect::FourToThree);
  EXPECT_EQ(png.options.type, 6);
  EXPECT_EQ(png.options.mode, "hg");
  EXPECT_EQ(png.options.words, Words{"a.ogf"});
  const auto thumb = parse({"--thumbnail", "128", "in.pcx", "out.png"}).options;
  EXPECT_EQ(thumb.tool, host::HostTool::Thumbnail);
  EXPECT_EQ(thumb.thumbnail_size, 128);
  const auto make = parse({"--make=3", "--mode=257", "--out=o", "--fit=stretch", "--dither=none", "x.png"}).options;
  EXPECT_EQ(make.tool, host::HostTool::Make);
  EXPECT_EQ(make.make_type, 3);
  EXPECT_EQ(make.mode, "257");
  EXPECT_EQ(make.out, std::filesystem::path("o"));
  EXPECT_EQ(make.fit, host::Fit::Stretch);
  EXPECT_EQ(make.dither, host::Dither::None);
  // With neither --fit nor --dither given, a picture is scaled and dithered by diffusion.
  const auto make_defaults = parse({"--make=6", "--mode=19"}).options;
  EXPECT_EQ(make_defaults.fit, host::Fit::Scale);
  EXPECT_EQ(make_defaults.dither, host::Dither::Diffusion);
  EXPECT_EQ(parse({"--identify", "a", "b"}).options.tool, host::HostTool::Identify);
  // Any word beginning with HG asks for Hercules graphics, as the DOS program reads its Videomodus.
  for (const char* mode : {"0", "19", "255", "256", "262", "HG", "Hg", "hgc", "HGX"})
    EXPECT_EQ(parse({std::string("--mode=") + mode}).error, "") << mode;
  // As --identify's descriptions write modes; the DOS program takes them in decimal.
  for (const auto& [given, taken] : {std::pair{"0x13", "19"}, {"0X12", "18"}, {"0x101", "257"}, {"0x0", "0"}}) {
    // A hexadecimal mode is stored rewritten in decimal, so later code meets one notation: 0x101
    // is 256 + 1 and becomes "257", and 0x0 becomes "0".
    const auto p = parse({std::string("--mode=") + given});
    EXPECT_EQ(p.error, "") << given;
    EXPECT_EQ(p.options.mode, taken) << given;
  }
}

TEST(HostOptions, WrongOptionsNameThemselves) {
  // Each text is a part of the message, not the whole of it. The mode rows lie just outside what
  // is taken: 0x107 is 263, one past the last VESA mode, and "H" is too short to begin with HG.
  // "--png=" counts as having no value, just as "--png" does.
  const std::pair<Words, const char*> cases[] = {
      {{"--frobnicate"}, "--frobnicate: unknown option"},
      {{"--adapter=mda"}, "--adapter: bad value 'mda'"},
      {{"--display"}, "--display: needs a value"},
      {{"--keys=Esc,Foo"}, "'Foo'"},
      {{"--version=2"}, "--version: takes no value"},
      {{"--png"}, "--png: needs a value"},
      {{"--png="}, "--png: needs a value"},
      {{"--d=x"}, "--d: ambiguous option (--display, --dither)"},
      {{"--type=4"}, "--type: bad value '4'"},
      {{"--make=x"}, "--make: bad value 'x'"},
      {{"--mode=263"}, "--mode: bad value '263'"},
      {{"--mode=-1"}, "--mode"},
      {{"--mode=19x"}, "--mode"},
      {{"--mode=GH"}, "--mode: bad value 'GH'"},
      {{"--mode=H"}, "--mode: bad value 'H'"},
      {{"--mode=0x107"}, "--mode: bad value '0x107'"},
      {{"--mode=0x"}, "--mode: bad value '0x'"},
      {{"--mode=0x-1"}, "--mode: bad value '0x-1'"},
      {{"--mode=13h"}, "--mode: bad value '13h'"},
      {{"--thumbnail=0"}, "--thumbnail: bad value '0'"},
      {{"--thumbnail=big"}, "--thumbnail"},
      {{"--aspect=16:9"}, "--aspect"},
      {{"--fit=crop"}, "--fit: bad value 'crop'"},
      {{"--dither=ordered"}, "--dither"},
      {{"--identify", "--make=3"}, "--make: only one host tool at a time"},
  };
  for (const auto& [words, said] : cases) {
    const auto p = parse(words);
    EXPECT_NE(p.error.find(said), std::string::npos) << words[0] << ": " << p.error;
    // An error has to fit on one line, so the message may not contain a line break.
    EXPECT_EQ(p.error.find('\n'), std::string::npos);
  }
}

TEST(HostOptions, OptionWordsAreKnownByName) {
  // An option that takes a value is known with or without it, so "--adapter" alone counts.
  for (const char* word : {"--batch", "--png=x", "--adapter", "--to-png=d", "--quiet"}) {
    EXPECT_TRUE(host::is_option_word(word)) << word;
  }
  // Full long names are needed here: "--bat" is refused, although the parser accepts unambiguous
  // beginnings such as "--qu". Short options do not count either.
  for (const char* word : {"--bogus", "-h", "--", "--bat", "batch", "---batch"}) {
    EXPECT_FALSE(host::is_option_word(word)) << word;
  }
}

TEST(HostOptions, HelpNamesEveryOptionOnce) {
  const std::string help = host::help_text();
  for (const char* option :
       {"--adapter=NAME", "--display=NAME", "--keys=LIST", "--screenshots=DIR", "--png=DIR", "--batch", "--quiet",
        "-h, --help", "-V, --version", "--identify FILE...", "--json", "--to-png=DIR FILE...",
        "--thumbnail=SIZE IN OUT", "--aspect=4:3", "--type=N", "--mode=WORD", "--make=TYPE IMAGE...", "--out=DIR",
        "--fit=HOW", "--dither=HOW"}) {
    // The line break and two blanks tie the match to the start of an entry, so an option mentioned
    // inside another one's description is not taken for its own line.
    const size_t at = help.find("\n  " + std::string(option));
    ASSERT_NE(at, std::string::npos) << option;
    // The 3 skips the line break and the two blanks. White space must follow the option, or the
    // match would be only the beginning of a longer one.
    EXPECT_TRUE(std::isspace(help[at + 3 + std::strlen(option)])) << option;
  }
  size_t longest = 0, start = 0;
  // Measures each line up to its line break; text after the last break is not counted.
  for (size_t end; (end = help.find('\n', start)) != std::string::npos; start = end + 1) {
    longest = std::max(longest, end - start);
  }
  EXPECT_LE(longest, 100u);
}

// The manual page carries the option list that --help prints, in troff.
TEST(HostOptions, ManualPageAgreesWithTheHelp) {
  const std::filesystem::path page = std::filesystem::path(MAVROK_SOURCE_DIR) / "docs" / "mavrok.1";
  std::ifstream in(page);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string begin = ".\\\" BEGIN OPTIONS", end = ".\\\" END OPTIONS";
  // "from" is the break that ends the BEGIN line and "to" is the start of the END line, so the
  // text between them holds neither marker. If a marker is missing, its find gives npos and the
  // assertion below stops the test before substr is reached.
  const size_t from = text.find('\n', text.find(begin)), to = text.find(end);
  ASSERT_TRUE(from != std::string::npos && to != std::string::npos && from < to) << page;
  const std::string expected = host::manual_options();
  if (text.substr(from + 1, to - from - 1) != expected) {
    const std::filesystem::path remade = std::filesystem::path(MAVROK_BINARY_DIR_FOR_TESTS) / "mavrok.1";
    // The remade page keeps the old text around the markers and replaces only the options. It goes
    // to the build directory, leaving the source tree untouched until someone runs the printed cp
    // command.
    std::ofstream(remade) << text.substr(0, from + 1) << expected << text.substr(to);
    ADD_FAILURE() << "docs/mavrok.1 differs from the option table; the page made from it: cp " << remade << " " << page;
  }
}

TEST(HostRecording, PictureNamesAndScreenshotNumbers) {
  EXPECT_EQ(host::png_name_for("BILD.PCX"), "BILD.png");
  // The last extension is replaced by .png and a slash becomes an underscore. "...PCX" leaves ".."
  // without its extension, and that gets an underscore in front.
  EXPECT_EQ(host::png_name_for("BILD"), "BILD.png");
  EXPECT_EQ(host::png_name_for("LANGER~1.PCX"), "LANGER~1.png");
  EXPECT_EQ(host::png_name_for("../X.PCX"), ".._X.png") << "never a path out of the directory";
  EXPECT_EQ(host::png_name_for("...PCX"), "_...png");
  // Numbers are filled up to four digits so that names sort in order, and grow longer beyond 9999
  // without being cut.
  EXPECT_EQ(host::screenshot_name(1), "0001.png");
  EXPECT_EQ(host::screenshot_name(12345), "12345.png");
}

// A display that shows nothing: it counts the calls that reach it and keeps the last picture name,
// so a test can tell whether the recorder passed them on.
struct CountingHost : host::Display {
  int waits = 0, returns = 0, idles = 0;
  std::string shown;
  void key_wait_started(platform::Machine&) override { ++waits; }
  void routine_returned(platform::Machine&) override { ++returns; }
  void picture_shown(platform::Machine&, std::string_view name, std::string_view) override { shown = name; }
  void idle(platform::Machine&, int, bool) override { ++idles; }
};

TEST(HostRecording, SavesAndForwardsToTheDisplayItWraps) {
  test_support::TempDir dir;
  platform::Machine pc(platform::Profile::Vga);
  CountingHost display;
  frontend::TextOut warnings;
  // Screenshots go to "shots" and pictures to the temporary directory itself, so the two kinds of
  // file can be checked apart.
  host::RecordingHost recorder(display, dir / "shots", dir.path(), warnings);
  // The directory must exist before the first key wait, since that is when a screenshot is saved.
  // The recorder does not make it, as the next test shows with a missing one.
  std::filesystem::create_directory(dir / "shots");
  recorder.key_wait_started(pc);
  recorder.key_wait_started(pc);
  recorder.routine_returned(pc);
  recorder.picture_shown(pc, "BILD.PCX", "BILD.PCX");
  recorder.idle(pc, 10, false);
  EXPECT_EQ(display.waits, 2);
  EXPECT_EQ(display.returns, 1);
  EXPECT_EQ(display.shown, "BILD.PCX");
  EXPECT_EQ(display.idles, 1);
  // Only the two key waits leave screenshots, numbered from 1; the returned routine, the shown
  // picture and the idle call add none to this directory.
  EXPECT_EQ(test_support::list_dir(dir / "shots"), (Words{"0001.png", "0002.png"}));
  const auto frame = host::read_png(dir / "BILD.png");
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->width, 720) << "mode 3 on a VGA: 80 x 25 cells of 9 x 16";
  EXPECT_EQ(warnings.text(), "");
}

TEST(HostRecording, AFailedSaveWarnsOnce) {
  test_support::TempDir dir;
  platform::Machine pc(platform::Profile::Vga);
  CountingHost display;
  frontend::TextOut warnings;
  // "missing" is not created, so both saves fail. The nullopt turns off the saving of pictures by
  // name.
  host::RecordingHost recorder(display, dir / "missing", std::nullopt, warnings);
  recorder.key_wait_started(pc);
  recorder.key_wait_started(pc);
  const std::string said = warnings.text();
  // Counting line breaks counts warnings, as each ends its line. Two failed saves must give one
  // warning, and both waits must still reach the display.
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_EQ(display.waits, 2);
}

TEST(HostHeadless, NobodyAtTheKeyboard) {
  // The clock moves only when told to, so a sleep advances it at once and the test takes no real
  // time.
  auto clock = std::make_shared<platform::ManualClock>();
  platform::MachineOptions o;
  o.clock = clock;
  platform::Machine pc(o);
  host::HeadlessHost headless;
  // The flag says that the wait has a display time: the clock goes on by 20 milliseconds, 2
  // hundredths, and no key is typed.
  headless.idle(pc, 20, true);
  EXPECT_TRUE(pc.keyboard().empty());
  EXPECT_EQ(clock->now().total_hundredths(), 2u) << "a wait with a display time sleeps it out";
  // Without a display time the wait would last until a key comes, so the headless host types Esc
  // (27) itself to end it.
  headless.idle(pc, 20, false);
  EXPECT_EQ(pc.keyboard().pop(), 27);
}

}  // namespace
