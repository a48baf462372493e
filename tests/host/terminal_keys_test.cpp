/*
 * Checks how the byte stream of a terminal becomes DOS keys, and how code page 437 text converts
 * to and from Unicode. Bytes go into a TerminalKeyParser, which keeps an unfinished sequence
 * between calls and appends finished keys to the caller's vector. Since ESC is both a key and the
 * start of sequences, a flush after a pause decides what a waiting ESC meant.
 */
#include "host/show/terminal_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/show/cp437.h"

namespace {

using host::DosKey;
namespace scan = platform::scan;

constexpr DosKey ch(uint8_t c) { return DosKey::character(c); }
constexpr DosKey ext(uint8_t s) { return DosKey::scan(s); }

// A new parser for each input, so no state passes from case to case. Without the flush a lone ESC
// would stay pending and give no key.
std::vector<DosKey> parse(const std::string& bytes) {
  host::TerminalKeyParser parser;
  std::vector<DosKey> keys;
  parser.feed(bytes, keys);
  parser.flush(keys);  // the pause after typing
  return keys;
}

struct Case {
  const char* name;
  std::string bytes;
  std::vector<DosKey> keys;
};

TEST(TerminalKeys, SequencesOfTheCommonTerminals) {
  // In the Linux console's ESC [ [ A the second bracket must not end the sequence, or A would
  // arrive as a typed letter. 4294967307 is 2^32 + 11: in 32 bits it would wrap to 11 and could
  // pass for a key number. The x after a dropped sequence shows that the parser has found its end.
  const Case cases[] = {
      {"Home CSI H", "\x1b[H", {ext(scan::kHome)}},
      {"Home CSI 1~", "\x1b[1~", {ext(scan::kHome)}},
      {"Home SS3 H", "\x1bOH", {ext(scan::kHome)}},
      {"Home CSI 7~", "\x1b[7~", {ext(scan::kHome)}},
      {"End CSI F", "\x1b[F", {ext(scan::kEnd)}},
      {"End CSI 4~", "\x1b[4~", {ext(scan::kEnd)}},
      {"End SS3 F", "\x1bOF", {ext(scan::kEnd)}},
      {"End CSI 8~", "\x1b[8~", {ext(scan::kEnd)}},
      {"PgUp", "\x1b[5~", {ext(scan::kPgUp)}},
      {"PgDn", "\x1b[6~", {ext(scan::kPgDn)}},
      {"arrows CSI",
       "\x1b[A\x1b[B\x1b[C\x1b[D",
       {ext(scan::kUp), ext(scan::kDown), ext(scan::kRight), ext(scan::kLeft)}},
      {"arrows SS3",
       "\x1bOA\x1bOB\x1bOC\x1bOD",
       {ext(scan::kUp), ext(scan::kDown), ext(scan::kRight), ext(scan::kLeft)}},
      {"Ctrl+Up keeps Up", "\x1b[1;5A", {ext(scan::kUp)}},
      {"Insert Delete", "\x1b[2~\x1b[3~", {ext(scan::kInsert), ext(scan::kDelete)}},
      {"F1-F4 SS3", "\x1bOP\x1bOS", {ext(scan::kF1), ext(0x3E)}},
      {"F5 F6 F10 F11 F12",
       "\x1b[15~\x1b[17~\x1b[21~\x1b[23~\x1b[24~",
       {ext(0x3F), ext(0x40), ext(scan::kF10), ext(scan::kF11), ext(scan::kF12)}},
      {"Linux console F1", "\x1b[[A", {ext(scan::kF1)}},
      {"Shift+Tab", "\x1b[Z", {ext(0x0F)}},
      {"keypad Enter", "\x1bOM", {ch(13)}},
      {"unknown sequences are no keys", "\x1b[?1;2c\x1b[I\x1b[99~", {}},
      {"overlong sequence dropped", "\x1b[11111111111111111111111111~x", {ch('x')}},
      {"a number past any key is no key", "\x1b[4294967307~x", {ch('x')}},
  };
  for (const Case& c : cases) EXPECT_EQ(parse(c.bytes), c.keys) << c.name;
}

TEST(TerminalKeys, PlainBytesAndTheKeysOfTheViewer) {
  // ESC before a printable letter is Alt, but before Enter or another ESC it is a key of its own.
  // DEL and ^H both give 8, so Ctrl+H and Backspace are the same key. The euro sign's literal is
  // split because \xac would take the following a as another hex digit.
  const Case cases[] = {
      {"Enter is CR", "\r", {ch(13)}},
      {"Backspace as DEL", "\x7f", {ch(8)}},
      {"Backspace as ^H", "\x08", {ch(8)}},
      {"Ctrl letters", "\x01\x06\x12\x03", {ch(1), ch(6), ch(18), ch(3)}},
      {"P p C c", "PpCc", {ch('P'), ch('p'), ch('C'), ch('c')}},
      {"UTF-8 umlauts as code page 437", "\xc3\xa4\xc3\x9f\xe2\x96\x91", {ch(0x84), ch(0xE1), ch(0xB0)}},
      {"characters outside the page are dropped",
       "\xe2\x82\xac"
       "a",
       {ch('a')}},
      {"lone Esc after the pause", "\x1b", {ch(27)}},
      {"Esc Esc", "\x1b\x1b", {ch(27), ch(27)}},
      {"Esc then Enter", "\x1b\r", {ch(27), ch(13)}},
      {"Alt+p (Meta sends ESC)", "\x1bp", {ext(0x19)}},
      {"Esc then a sequence", "\x1b\x1b[6~", {ch(27), ext(scan::kPgDn)}},
      {"unfinished sequence is dropped", "\x1b[", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(parse(c.bytes), c.keys) << c.name;
}

TEST(TerminalKeys, SequenceSplitAcrossReadsAndTheEscPause) {
  host::TerminalKeyParser parser;
  std::vector<DosKey> keys;
  parser.feed(0x1b, keys);
  EXPECT_TRUE(parser.pending());
  EXPECT_TRUE(keys.empty());  // no Esc before the pause has passed
  parser.feed(std::string("[5"), keys);
  // Pending tells the caller that a sequence is open. A flush at this point would drop it, as with
  // the unfinished sequence above, and PgUp would be lost.
  EXPECT_TRUE(parser.pending());
  parser.feed('~', keys);
  EXPECT_FALSE(parser.pending());
  EXPECT_EQ(keys, std::vector<DosKey>{ext(scan::kPgUp)});
}

TEST(Cp437, TitleTextAndCharacters) {
  EXPECT_EQ(host::cp437::to_utf8("BILD.PCX"), "BILD.PCX");
  EXPECT_EQ(host::cp437::to_utf8("\x8e\x99\x9a\xe1"), "\xc3\x84\xc3\x96\xc3\x9c\xc3\x9f");  // ÄÖÜß
  // Starts at 0x80, where the page departs from ASCII.
  for (int c = 0x80; c < 0x100; ++c) {
    // Every character of the page survives the round trip through UTF-8.
    std::string utf8 = host::cp437::to_utf8(std::string(1, char(c)));
    host::cp437::Utf8Decoder d;
    std::optional<char32_t> cp;
    // Each feed overwrites cp, so what counts is the result at the last byte: the character must
    // be complete exactly there.
    for (char b : utf8) cp = d.feed(uint8_t(b));
    ASSERT_TRUE(cp);
    // Byte 0x81 becomes C3 BC, then U+00FC, then 0x81 again. Two bytes sharing one character would
    // fail here, since only one could come back.
    EXPECT_EQ(host::cp437::from_unicode(*cp), uint8_t(c)) << c;
  }
}

}  // namespace
