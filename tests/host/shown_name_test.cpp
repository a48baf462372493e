/*
 * Checks that shown_name turns any file name into UTF-8 text without control characters, and that
 * different names stay different. A table fixes the form of the escapes, then a sweep over short
 * byte strings checks both properties, using holds_control as an independent judge. is_utf8, on
 * which that judge relies, has its own test at the end.
 */
#include "host/common/shown_name.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// A byte or UTF-8 character a terminal could take as a control, or bytes that are not UTF-8.
bool holds_control(const std::string& text) {
  // Checked first, so that below a 0xC2 can only be a lead byte with its continuation after it.
  if (!host::is_utf8(text)) return true;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto b = uint8_t(text[i]);
    if (b < 0x20 || b == 0x7F) return true;
    // U+0080 to U+009F are C2 80 to C2 9F in UTF-8; C2 A0, the no-break space, may pass.
    if (b == 0xC2 && i + 1 < text.size() && uint8_t(text[i + 1]) <= 0x9F) return true;
  }
  return false;
}

TEST(ShownName, ControlsBackslashesAndStrayBytesAreEscaped) {
  struct Case {
    std::string name, shown;
  };
  const Case cases[] = {
      {"holiday photo 1995.pcx", "holiday photo 1995.pcx"},
      {"a\x1b]0;PWNED\ab.pcx", "a\\033]0;PWNED\\ab.pcx"},
      {"\x1b[2J", "\\033[2J"},
      {"tab\there", "tab\\there"},
      {"line\nend\r", "line\\nend\\r"},
      {"\b\v\f", "\\b\\v\\f"},
      {"\x01\x1f", "\\001\\037"},
      {"back\\slash", "back\\\\slash"},
      {"del\x7f", "del\\177"},
      {"csi \xc2\x9bm", "csi \\u009bm"},  // U+009B in UTF-8
      {"nel \xc2\x85", "nel \\u0085"},
      {"csi \x9bm", "csi \\x9bm"},  // the C1 control as a byte of its own
      {"latin1 caf\xe9", "latin1 caf\\xe9"},
      {"\xc2\xa0 \xc3\xa9 \xe2\x80\x93 \xf0\x9f\x96\xbc", "\xc2\xa0 \xc3\xa9 \xe2\x80\x93 \xf0\x9f\x96\xbc"},
      {"\xc0\x9b", "\\xc0\\x9b"},  // ESC's overlong form
      {"\xe0\x80\x9b", "\\xe0\\x80\\x9b"},
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},           // a surrogate
      {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},  // past U+10FFFF
      {"cut \xe2\x80", "cut \\xe2\\x80"},
      {"\xe2\x80"
       "x",
       "\\xe2\\x80x"},
      {"\xff\xfe", "\\xff\\xfe"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(host::shown_name(c.name), c.shown) << c.shown;
}

TEST(ShownName, NoControlReachesTheTextAndNoTwoNamesShowAlike) {
  std::set<std::string> shown;
  auto check = [&](const std::string& name) {
    const std::string s = host::shown_name(name);
    EXPECT_FALSE(holds_control(s)) << s;
    // The set lives through all the loops, so names of different lengths are compared too. A
    // newline shows as \n, and the two-byte name of a backslash and n must show as \\n; without
    // the doubling this insert would fail.
    EXPECT_TRUE(shown.insert(s).second) << s;
  };
  for (int a = 0; a < 256; ++a) {
    check(std::string(1, char(a)));
    for (int b = 0; b < 256; ++b) check(std::string{char(a), char(b)});
  }
  for (int b = 0x80; b < 0xC0; ++b) {
    for (int c = 0x80; c < 0xC0; ++c) {
      // These leads have narrower rules for the second byte or need a fourth: E0 80 80 is
      // overlong, ED A0 80 a surrogate, F0 90 80 cut short.
      for (int lead : {0xE0, 0xED, 0xEF, 0xF0, 0xF4}) check(std::string{char(lead), char(b), char(c)});
    }
  }
}

TEST(ShownName, Utf8IsTheWellFormedKind) {
  // ESC and DEL are well-formed UTF-8, so passing is_utf8 does not mean free of controls.
  for (const char* good : {"", "plain", "\xc3\xa9", "\xef\xbf\xbd", "\xf4\x8f\xbf\xbf", "\x1b\x7f"}) {
    EXPECT_TRUE(host::is_utf8(good)) << good;
  }
  for (const char* bad : {"\x80", "\xc1\xbf", "\xe0\x9f\xbf", "\xed\xb0\x80", "\xf4\x90\x80\x80", "\xf5", "\xc3"}) {
    EXPECT_FALSE(host::is_utf8(bad)) << bad;
  }
}

}  // namespace
