// Host file names of any bytes but '/' and NUL, as downloads, archives and old disks bring them:
// every line the program writes shows them, none obeys them.
#include <algorithm>

#include "e2e_support.h"
#include "host/common/shown_name.h"
#include "support/command.h"
#include "support/x_display.h"

namespace e2e {
namespace {

// One picture name a kind of trouble.
const Names kHostileNames = {
    "a\x1b]0;PWNED\ab.pcx",  // sets a terminal's title
    "\x1b[2Jclear.pcx",      // clears its screen
    "bell\a.pcx",
    "tab\tin.pcx",
    "line\nend.pcx",
    "back\\slash.pcx",
    "del\x7f.pcx",
    "c1 \xc2\x9bm.pcx",    // CSI in UTF-8
    "c1 \x9bm.pcx",        // CSI as a byte of its own
    "latin1 caf\xe9.pcx",  // not UTF-8
    "plain \xc3\xa9t\xc3\xa9.pcx",
};

// Text a terminal would act on: a control byte (line ends and, where allowed, tabs aside), a C1
// control in UTF-8, or bytes that are not UTF-8.
std::string controls_in(const std::string& text, bool tabs_allowed = false) {
  std::string found;
  if (!host::is_utf8(text)) found += "bytes that are not UTF-8; ";
  for (size_t i = 0; i < text.size(); ++i) {
    const auto b = uint8_t(text[i]);
    const bool allowed = b == '\n' || (tabs_allowed && b == '\t');
    if ((b < 0x20 && !allowed) || b == 0x7F || (b == 0xC2 && i + 1 < text.size() && uint8_t(text[i + 1]) < 0xA0)) {
      found += "byte " + std::to_string(b) + " at " + std::to_string(i) + "; ";
    }
  }
  return found;
}

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t end; (end = text.find(separator, start)) != std::string::npos; start = end + 1) {
    parts.push_back(text.substr(start, end - start));
  }
  if (start < text.size()) parts.push_back(text.substr(start));
  return parts;
}

Names with(Names words, const Names& more) {
  words.insert(words.end(), more.begin(), more.end());
  return words;
}

std::string hex_of(const std::string& bytes) {
  std::string hex;
  for (char c : bytes) hex += "0123456789abcdef"[uint8_t(c) >> 4], hex += "0123456789abcdef"[uint8_t(c) & 15];
  return hex;
}

struct HostileNames : Run {
  void SetUp() override {
    for (size_t i = 0; i < kHostileNames.size(); ++i) put_pcx(kHostileNames[i], int(i));
    test_support::write_file(file(not_a_picture), {'h', 'i', '\n'});
  }
  Names all() const {
    Names names = kHostileNames;
    names.push_back(not_a_picture);
    return names;
  }
  const std::string not_a_picture = "notes\x1b[31m\t.txt";
};

TEST_F(HostileNames, IdentifyKeepsFiveFieldsAndItsPathsShown) {
  const auto r = mavrok(with({"--identify"}, all()));
  EXPECT_EQ(r.exit_code, 1) << "the text file is not placed";
  EXPECT_EQ(controls_in(r.out, true), "");
  EXPECT_EQ(controls_in(r.err), "");
  const std::vector<std::string> lines = split(r.out, '\n');
  ASSERT_EQ(lines.size(), all().size()) << r.out;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::vector<std::string> fields = split(lines[i], '\t');
    ASSERT_EQ(fields.size(), 5u) << lines[i];
    EXPECT_EQ(fields[0], host::shown_name(all()[i]));
    EXPECT_EQ(fields[1], i < kHostileNames.size() ? "3" : "-") << lines[i];
  }
  EXPECT_EQ(r.err, "mavrok: notes\\033[31m\\t.txt: none of the picture formats (text, 3 bytes)\n");
}

TEST_F(HostileNames, IdentifyAsJsonGivesEveryNameBackExactly) {
  if (!test_support::have_program("jq")) GTEST_SKIP() << "jq is not installed";
  const auto r = mavrok(with({"--identify", "--json"}, all()));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(controls_in(r.out), "") << "JSON's escapes, in ASCII";
  test_support::write_file(file("identify.json"), std::vector<uint8_t>(r.out.begin(), r.out.end()));
  // Of each file path_hex, the path, type, mode, adapter and placed, each ended by a NUL.
  int status = -1;
  const std::string read_back = test_support::shell(
      "jq -j '.[] | (.path_hex // \"\"), .path, (.type|tostring), .mode // \"null\", .adapter // \"null\", "
      "(.placed|tostring) | . + \"\\u0000\"' " +
          (dir.path() / "identify.json").string(),
      &status);
  ASSERT_EQ(status, 0) << r.out;
  const std::vector<std::string> fields = split(read_back, '\0');
  ASSERT_EQ(fields.size(), all().size() * 6) << read_back;
  const Names names = all();
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    const std::string* f = &fields[i * 6];
    if (host::is_utf8(name)) {
      EXPECT_EQ(f[0], "") << "no path_hex for " << host::shown_name(name);
      EXPECT_EQ(f[1], name);
    } else {
      EXPECT_EQ(f[0], hex_of(name));
    }
    const bool picture = i < kHostileNames.size();
    EXPECT_EQ(f[2] + " " + f[3] + " " + f[4] + " " + f[5], picture ? "3 19 svga true" : "null null null false");
  }
}

TEST_F(HostileNames, MessagesShowTheNamesAndFilesKeepThem) {
  const auto r = mavrok(with({"--to-png=out"}, kHostileNames));
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(controls_in(r.err), "");
  const std::vector<std::string> lines = split(r.err, '\n');
  ASSERT_EQ(lines.size(), kHostileNames.size()) << r.err;
  for (size_t i = 0; i < kHostileNames.size(); ++i) {
    const std::string& name = kHostileNames[i];
    const std::string png = "out/" + name.substr(0, name.size() - 4) + ".png";
    EXPECT_EQ(lines[i].rfind("mavrok: " + host::shown_name(name) + ": saved as " + host::shown_name(png), 0), 0u)
        << lines[i];
    EXPECT_TRUE(std::filesystem::exists(file(png))) << "the file has the name's own bytes: " << lines[i];
  }

  // On a terminal, the progress line names each file too; its own line clearing is the only escape.
  auto progress = mavrok(with({"--to-png=out2"}, kHostileNames), {.errors_on_terminal = true});
  EXPECT_EQ(progress.exit_code, 0);
  for (size_t at; (at = progress.err.find("\r\x1b[K")) != std::string::npos;) progress.err.erase(at, 4);
  for (char& c : progress.err) c = c == '\r' ? '\n' : c;  // the terminal's own line ends
  EXPECT_EQ(controls_in(progress.err), "");
  const std::string first = "PNG 1/" + std::to_string(kHostileNames.size()) + ": a\\033]0;PWNED\\ab.pcx";
  EXPECT_NE(progress.err.find(first), std::string::npos) << progress.err;
}

TEST_F(HostileNames, TheDosProgramAndTheOptionsSayNoControlEither) {
  struct Case {
    Names args;
    int status;
    std::string says;
  };
  const std::string pwned = "a\x1b]0;PWNED\ab.pcx";
  const Case cases[] = {
      // DOS presents the file by its alias.
      {{"--display=none", pwned, "3", "19"}, 0, ""},
      {{"--display=none", "gone\x1b[2J.pcx", "3", "19"}, 1, "mavrok: gone\\033[2J.pcx: not found"},
      {{"--display=none", "gone\x1b[2J*.pcx", "3", "19"}, 1, "mavrok: gone\\033[2J*.pcx: no file matches"},
      {{"--png=out\x1b[2J", pwned, "3", "19"}, 1, "mavrok: --png=out\\033[2J: cannot create the directory"},
      {{"--bogus\x1b[2J"}, 2, "mavrok: --bogus\\033[2J: unknown option"},
      {{pwned, "3", "19", "--batch"}, 2, "mavrok --batch a\\033]0;PWNED\\ab.pcx ..."},
      {{pwned, "bell\a.pcx", "19"}, 2, "the picture type 'bell\\a.pcx' is a file name"},
      {{"--thumbnail=64", "gone\a.pcx", "out\a.png"}, 1, "mavrok: gone\\a.pcx: "},
  };
  test_support::write_file(file("out\x1b[2J"), {});  // a file where --png's directory would be
  for (const Case& c : cases) {
    const auto r = mavrok(c.args);
    std::string shown;
    for (const std::string& word : c.args) shown += host::shown_name(word) + " ";
    EXPECT_EQ(r.exit_code, c.status) << shown << ": " << r.err;
    EXPECT_EQ(controls_in(r.err), "") << shown;
    EXPECT_EQ(controls_in(r.out), "") << shown;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << shown << ": " << host::shown_name(r.err);
  }
}

}  // namespace
}  // namespace e2e
