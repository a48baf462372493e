/*
 * Checks how the words after the options are judged before the program gets them: file, picture
 * type, mode, display time, target type, in that order. is_number_word decides whether a word is a
 * number as a whole. number_words_refusal returns a line about the first wrong word, or an empty
 * string when the words can be taken as they stand.
 */
#include "host/run/number_words.h"

#include <gtest/gtest.h>

namespace {

using Words = std::vector<std::string>;

TEST(NumberWords, NumbersAsAWhole) {
  // A number is at most one sign, then digits with at most one point and at least one digit, so
  // ".5" and "5." pass while "." and "-" fail. Spaces, exponents and hex prefixes are refused.
  for (const char* word : {"0", "19", "-1", "+3", "2.5", ".5", "5.", "007"}) EXPECT_TRUE(host::is_number_word(word)) << word;
  for (const char* word : {"", "-", ".", "1.2.3", "2x", "13h", "0x13", "1e3", " 3", "3 ", "ogf", "--3"})
    EXPECT_FALSE(host::is_number_word(word)) << word;
}

TEST(NumberWords, EachWordNamedWithWhatWasProbablyMeant) {
  // The place of a word decides its message: "ogf" is answered as a type in second place, as a
  // display time in fourth and as a target type in fifth.
  const std::pair<Words, const char*> cases[] = {
      {{"A.PCX", "ogf", "19"}, "'ogf' is no picture type: 6 is OGF"},
      {{"A.PCX", "PCX", "19"}, "'PCX' is no picture type: 3 is PCX"},
      {{"A.PCX", ".gx1", "19"}, "'.gx1' is no picture type: 7 is GX"},
      {{"A.PCX", "scn", "19"}, "'scn' is no picture type: 0 is OVI"},
      {{"A.PCX", "3x", "19"}, "'3x' is no picture type: 3 is PCX"},
      {{"A.PCX", "jpg", "19"}, "'jpg' is no picture type: the types are 0 OVI, 1 PIC, 2 IMG, 3 PCX, 6 OGF, 7 GX"},
      {{"A.PCX", "3", "13h"}, "'13h' is no mode: the modes are decimal numbers, 13h is 19"},
      {{"A.PCX", "3", "0x101"}, "'0x101' is no mode: the modes are decimal numbers, 0x101 is 257"},
      {{"A.PCX", "3", "19x"}, "'19x' is no mode: 19 was probably meant"},
      {{"A.PCX", "3", "vga"}, "'vga' is no mode: the adapter is chosen with --adapter=vga before the words"},
      {{"A.PCX", "3", "GH"}, "'GH' is no mode: a BIOS mode in decimal (19 for 13h), a VESA mode 256-262, or HG"},
      {{"A.PCX", "3", "19", "2x"}, "'2x' is no display time: 2 (seconds) was probably meant"},
      {{"A.PCX", "3", "19", "ogf"}, "'ogf' is no display time: the time comes before the target type (0 6 converts"},
      {{"A.PCX", "3", "19", "soon"}, "'soon' is no display time: a number of seconds (0 waits for a key)"},
      {{"A.PCX", "3", "19", "0", "ogf"}, "'ogf' is no picture type: 6 is OGF"},
      {{"A.PCX", "3", "19", "0", ""}, "'' is no picture type: the types are"},
      // The first wrong word is named.
      {{"A.PCX", "pcx", "13h", "2x", "ogf"}, "'pcx' is no picture type"},
  };
  for (const auto& [words, line] : cases) {
    // With a start of 0, rfind can match only at the very beginning, so the table holds openings
    // of the messages and the rest of a line may change freely.
    EXPECT_EQ(host::number_words_refusal(words).rfind(line, 0), 0u) << host::number_words_refusal(words);
  }
}

TEST(NumberWords, WordsTheProgramTakesAsTheyStand) {
  // Fractions and negative numbers pass, the mode may be left out, and words after the fifth are
  // not judged. Every list needs two words, because words[1] is printed on failure.
  for (const Words& words : {Words{"*.PCX", "3", "19"}, Words{"A.PCX", "-3", "257", ".5", "6"},
                             Words{"A.PCX", "3", "HG"}, Words{"A.PCX", "3", "hgc", "0", "7"},
                             Words{"A.PCX", "3.0", "19.5", "-1", "6.", "extra", "words"}, Words{"A", "3"}}) {
    EXPECT_EQ(host::number_words_refusal(words), "") << words[1] << " " << words.back();
  }
}

}  // namespace
