/*
 * Each test starts the built program as a child process in its own temporary directory and judges
 * it from outside: the exit code, the exact or partial text of both output streams, and the files
 * left behind. Across the tests, 2 stands for a command line or display that cannot be used, 1 for
 * a run that failed, and 0 for success. The last test turns examples from the help text and the
 * README into argument lists through two small parsers and runs them on fresh copies of the sample
 * pictures.
 */
#include <fstream>
#include <sstream>

#include "e2e_support.h"
#include "support/x_display.h"

namespace e2e {
namespace {

using Cli = Run;

// Compared with the whole of standard output, so spacing and the final newline count.
const char* const kUsage =
    "SYNTAX: >MAVROK <Dateiname> <Dateiart> [Videomodus] [Zeit] [neue Dateiart]\n"
    "Dateiname muss mit Dateinamenerweiterung angegeben werden !!!\n"
    "Beispiel: MAVROK BILD.PCX 3 16\n";

// Options and "--" do not count as words: "--display=window BILD.PCX 3" still has only two, so it
// prints the usage and never tries to open a window.
TEST_F(Cli, UsageForZeroOneAndTwoWords) {
  put_pcx("BILD.PCX");
  // The first element spells out its type because the nested braces after it give the compiler
  // nothing to deduce from.
  for (const std::vector<std::string>& args : {std::vector<std::string>{},
                                               {"BILD.PCX"},
                                               {"BILD.PCX", "3"},
                                               {"--display=window", "BILD.PCX", "3"},
                                               {"--screenshots=shots", "--", "BILD.PCX"}}) {
    const auto r = mavrok(args);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, kUsage);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(files(), Names{"BILD.PCX"}) << "no screenshot directory, nothing written";
  }
}

TEST_F(Cli, HelpAndVersion) {
  const auto help = mavrok({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.out.find("mavrok '*.PCX' 3 18"), std::string::npos) << "the help shows the quoting";
  for (const char* option : {"--adapter=", "--display=", "--keys=", "--screenshots=", "--png=", "--batch"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
  // The words after --version would otherwise be a complete request to show a picture; the option
  // wins and the run ends successfully.
  const auto version = mavrok({"--version", "BILD.PCX", "3", "18"});
  EXPECT_EQ(version.exit_code, 0);
  // rfind with position 0 can match only at the start, so this is a prefix test. The same form is
  // used for the error messages below.
  EXPECT_EQ(version.out.rfind("mavrok ", 0), 0u);
}

// Each pair holds a wrong option and the text its message must contain: the bad value where there
// is one to quote, as "xga" or "Foo", otherwise usually the option's name. The cases cover unknown
// options, missing, empty and superfluous values, an empty key name between two commas, a key name
// outside ASCII, and an abbreviation that is ambiguous.
TEST_F(Cli, AWrongOptionEndsWithExitCode2BeforeAnythingElse) {
  put_pcx("BILD.PCX");
  const std::pair<const char*, const char*> cases[] = {
      {"--bogus", "--bogus"},     {"--adapter=xga", "xga"},
      {"--adapter", "--adapter"}, {"--display=tv", "tv"},
      {"--keys=Esc,Foo", "Foo"},  {"--keys=Esc,,C", "--keys"},
      {"--batch=yes", "--batch"}, {"--screenshots=", "--screenshots"},
      {"--d=x", "ambiguous"},     {"--make=4", "--make"},
      {"--png=", "--png"},        {"--keys=\xc3\xa4", "--keys"},
      {"--help=1", "--help"},
  };
  for (const auto& [option, named] : cases) {
    // The valid --screenshots comes first on purpose: the file check below shows that its
    // directory is not created before the later option has been rejected.
    const auto r = mavrok({"--screenshots=shots", option, "BILD.PCX", "3", "19"});
    EXPECT_EQ(r.exit_code, 2) << option;
    EXPECT_EQ(r.out, "") << option;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find(named), std::string::npos) << r.err;
    EXPECT_EQ(files(), Names{"BILD.PCX"}) << option;
  }
}

// Position decides what a word starting with dashes means. The words are counted from the file
// name on: file, picture type, video mode, time, target type.
TEST_F(Cli, OptionsEndAtTheFirstOtherWordOrAtDoubleDash) {
  put_pcx("BILD.PCX");
  // "--bogus" after the file name is no option: the DOS program's picture type, which is no number.
  const auto late = mavrok({"--display=none", "BILD.PCX", "--bogus", "19"});
  EXPECT_EQ(late.exit_code, 2);
  EXPECT_EQ(late.err.rfind("mavrok: '--bogus' is no picture type: ", 0), 0u) << late.err;
  const auto dashed = mavrok({"--display=none", "--", "--x.PCX", "3", "19"});
  // A well-formed command line whose file is missing ends with 1, unlike the unusable picture type
  // above, which ends with 2.
  EXPECT_EQ(dashed.exit_code, 1);
  EXPECT_EQ(dashed.err, "mavrok: --x.PCX: not found\nProz MAVROK Zeile 0, type mismatch\n");
  // After --, --batch is the target type, not an option in the wrong place; but no number either.
  const auto as_they_stand = mavrok({"--display=none", "--", "BILD.PCX", "3", "19", "0", "--batch"});
  EXPECT_EQ(as_they_stand.exit_code, 2);
  EXPECT_EQ(as_they_stand.err.rfind("mavrok: '--batch' is no picture type: ", 0), 0u) << as_they_stand.err;
  const auto beyond = mavrok({"--display=none", "--", "BILD.PCX", "3", "19", "0", "6", "--batch"});
  // Here 6 is the fifth word and so the target type, which leaves --batch as the sixth.
  EXPECT_EQ(beyond.exit_code, 0) << "a word beyond the fifth is ignored: " << beyond.err;
  EXPECT_EQ(beyond.err.find("options come"), std::string::npos);
}

// Results that do not reach standard output (a full disk, a closed stream) are a failure.
TEST_F(Cli, AFailedWriteToStandardOutputEndsWithStatus1) {
  put_pcx("BILD.PCX");
  // Every write to /dev/full fails as if the disk were full. Systems without that device run only
  // the closed-stream half.
  const bool full_device = std::filesystem::exists("/dev/full");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--identify", "BILD.PCX"}, {"--help"}, {"--version"}, {"BILD.PCX"}}) {
    for (const bool closed : {false, true}) {
      if (!closed && !full_device) continue;
      SCOPED_TRACE(args[0] + (closed ? ", standard output closed" : ", standard output on /dev/full"));
      test_support::RunSettings settings;
      if (closed) settings.output_closed = true;
      if (!closed) settings.output_to = "/dev/full";
      const auto r = mavrok(args, settings);
      EXPECT_EQ(r.exit_code, 1) << r.err;
      EXPECT_NE(r.err.find("mavrok: standard output: "), std::string::npos) << r.err;
    }
  }
  // Nothing to write, nothing failed.
  EXPECT_EQ(mavrok({"--display=none", "BILD.PCX", "3", "19"}, {.output_closed = true}).exit_code, 0);
}

// The single screenshot also shows that "eSC" was understood as a key: it answers the first wait
// and the run ends there.
TEST_F(Cli, OptionValuesAndKeyNamesIgnoreCase) {
  put_pcx("BILD.PCX");
  const auto r =
      mavrok({"--display=NONE", "--adapter=VGA", "--keys=eSC", "--screenshots=shots", "BILD.PCX", "3", "19"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(shots().size(), 1u);
}

// A display named explicitly must fail when it cannot open, and the message must quote the option.
// Only the automatic choice may fall back to running without a display.
TEST_F(Cli, ExplicitDisplaysThatCannotOpenEndWithExitCode2) {
  put_pcx("BILD.PCX");
  for (const char* display : {"--display=window", "--display=terminal"}) {
    const auto r = mavrok({display, "--screenshots=shots", "BILD.PCX", "3", "19"});
    EXPECT_EQ(r.exit_code, 2) << display;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find(display), std::string::npos) << r.err;
  }
}

// The window and the terminal are modules loaded when a run shows something: the program itself
// loads neither SDL2 nor libchafa, and a copy without its modules says which one is missing.
TEST_F(Cli, TheDisplaysAreModulesOfTheirOwn) {
  // Called with --list, the dynamic loader prints the shared libraries a program needs without
  // running it. Where this loader path does not exist, only the second half of the test applies.
  const std::filesystem::path loader = "/lib64/ld-linux-x86-64.so.2";
  if (std::filesystem::exists(loader)) {
    const auto listed =
        test_support::run_program(loader, {"--list", test_support::mavrok_binary().string()}, dir.path());
    EXPECT_EQ(listed.exit_code, 0);
    for (const char* library : {"libSDL2", "libchafa", "libpng"}) {
      EXPECT_EQ(listed.out.find(library), std::string::npos) << library << " in\n" << listed.out;
    }
  }
  put_pcx("BILD.PCX");
  std::filesystem::create_directory(dir / "alone");
  std::filesystem::copy_file(test_support::mavrok_binary(), dir / "alone" / "mavrok");
  // The copy gets a terminal for its output, so the lack of one cannot be the reason for the
  // failure. It runs in the parent directory, where BILD.PCX lies.
  const auto r = test_support::run_program(dir / "alone" / "mavrok", {"--display=terminal", "BILD.PCX", "3", "19"},
                                           dir.path(), {.output_on_terminal = true});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find("--display=terminal: mavrok-terminal.so: not installed"), std::string::npos) << r.err;
}

TEST_F(Cli, AutoDisplayWithoutWindowOrTerminalRunsHeadless) {
  put_pcx("BILD.PCX");
  const auto r = mavrok({"--screenshots=shots", "BILD.PCX", "3", "19"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(shots().size(), 1u) << "the wait without keys gets Esc";
}

// The hint is for a picture type that looks like a file name. Other unusable types, such as "abc",
// "-1" or ".5", must not bring it up, nor must a pattern that reached the program quoted.
TEST_F(Cli, ShellExpansionHint) {
  put_pcx("A.PCX");
  put_pcx("B.PCX");
  // What an unquoted *.PCX turns into: the second file name lands in the picture type.
  const auto expanded = mavrok({"--display=none", "A.PCX", "B.PCX", "3"});
  EXPECT_EQ(expanded.exit_code, 2);
  EXPECT_EQ(std::count(expanded.err.begin(), expanded.err.end(), '\n'), 1);
  EXPECT_NE(expanded.err.find("'*.PCX'"), std::string::npos) << expanded.err;
  for (const std::vector<std::string>& fine : {std::vector<std::string>{"--display=none", "*.PCX", "3", "19"},
                                               {"--display=none", "A.PCX", "abc", "19"},
                                               {"--display=none", "A.PCX", "-1", "19"},
                                               {"--display=none", "A.PCX", ".5", "19"}}) {
    // Index 2 is the picture type in every row, since index 0 is the display option and index 1
    // the file.
    EXPECT_EQ(mavrok(fine).err.find("hint"), std::string::npos) << fine[2];
  }
}

TEST_F(Cli, MessagesFollowTheTerminalDisplayOffItsScreen) {
  if (!test_support::has_display_module(test_support::mavrok_binary(), "mavrok-terminal.so"))
    GTEST_SKIP() << "built without libchafa";
  put_pcx("A.PCX");
  // X*.PCX matches nothing: the host's line and the run-time error.
  const auto r = mavrok({"--display=terminal", "X*.PCX", "3", "19"}, {.output_on_terminal = true});
  EXPECT_EQ(r.exit_code, 1);
  // This escape sequence leaves the terminal's alternate screen. Text written before it would
  // vanish with that screen, so the last occurrence is the one that matters.
  const size_t screen_left = r.err.rfind("\x1b[?1049l");
  ASSERT_NE(screen_left, std::string::npos) << "the terminal display ran";
  EXPECT_EQ(r.err.find("Proz MAVROK Zeile 0, type mismatch"), r.err.find("Proz"));
  EXPECT_GT(r.err.find("Proz MAVROK Zeile 0, type mismatch\r\n"), screen_left);
  EXPECT_GT(r.err.find("mavrok: X*.PCX: no file matches\r\n"), screen_left);
}

// The words of an example line after "mavrok", with the shell's single quotes taken off.
std::vector<std::string> example_words(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  // "any" records that a word has begun, even an empty one: '' yields an empty word, while several
  // spaces in a row yield none.
  bool quoted = false, any = false;
  for (char c : line.substr(line.find("mavrok ") + 7)) {
    // An unquoted # ends the line even in the middle of a word, where a shell would keep it.
    if (c == '#' && !quoted) break;
    if (c == '\'') {
      quoted = !quoted;
      any = true;
    } else if (c == ' ' && !quoted) {
      if (any) words.push_back(word);
      word.clear();
      any = false;
    } else {
      word += c;
      any = true;
    }
  }
  // The last word has no space after it to push it.
  if (any) words.push_back(word);
  return words;
}

// Lines of the text that begin (after spaces) with "mavrok samples" or "mavrok '...samples".
std::vector<std::string> sample_examples(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const size_t at = line.find_first_not_of(' ');
    // The npos test must come first, because compare throws when its start lies beyond the end of
    // the line, as it would for a blank one. "samples" may stand anywhere in the line.
    if (at != std::string::npos && line.compare(at, 7, "mavrok ") == 0 && line.find("samples") != std::string::npos)
      lines.push_back(line);
  }
  return lines;
}

TEST_F(Cli, TheExamplesOfHelpAndReadmeWorkOnTheSamples) {
  const char* source = std::getenv("MAVROK_SOURCE_DIR");
  // Without the environment variable, the root is found by going up from this source file:
  // cli_test.cpp, e2e, tests, root.
  const std::filesystem::path root = source ? std::filesystem::path(source)
                                            : std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();
  std::ifstream readme(root / "README.md");
  // The extra parentheses keep this from being parsed as a function declaration.
  const std::string readme_text((std::istreambuf_iterator<char>(readme)), std::istreambuf_iterator<char>());
  std::vector<std::string> examples = sample_examples(mavrok({"--help"}).out);
  const std::vector<std::string> from_readme = sample_examples(readme_text);
  // An unreadable README or a changed layout would give an empty list, and the loop would then
  // pass without running anything.
  EXPECT_GE(examples.size(), 4u);
  EXPECT_GE(from_readme.size(), 4u);
  examples.insert(examples.end(), from_readme.begin(), from_readme.end());
  for (const std::string& line : examples) {
    // An example may write into its directory, so each starts from a new copy. The old one has to
    // go first, because copy fails on files that already exist.
    std::filesystem::remove_all(file("samples"));
    std::filesystem::copy(root / "samples", file("samples"));
    // Options must stand before the first word, so these lead. An example's own --batch is dropped
    // below because it is already given here.
    std::vector<std::string> args{"--display=none", "--batch"};
    for (const std::string& word : example_words(line)) {
      if (word != "--batch") args.push_back(word);
    }
    const auto r = mavrok(args);
    EXPECT_EQ(r.exit_code, 0) << line << "\n" << r.err;
    EXPECT_EQ(r.err.find("does not fit"), std::string::npos) << line << "\n" << r.err;
  }
}

}  // namespace
}  // namespace e2e
