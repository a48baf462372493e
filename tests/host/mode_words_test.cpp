/*
 * Checks one rule from two sides, which video modes each adapter has: a yes or no for a single
 * word, and the printed list of an adapter's modes. The first test runs a table of words through
 * adapter_has_mode for five profiles, the second compares adapter_modes and mode_list with fixed
 * texts. Both sides change together: 262 taken and 263 refused here is the "256-262" there.
 */
#include "host/recognition/mode_words.h"

#include <gtest/gtest.h>

namespace {

using platform::Profile;

TEST(ModeWords, WhichWordsSetAModeOnWhichAdapter) {
  struct Case {
    const char* word;
    bool svga, vga, ega, cga, hercules;
  };
  // The rows sit at the edges of the ranges: 16 is still an EGA mode, 18 needs a VGA, 263 is one
  // past the last VESA mode. The columns are not simply nested, as 7 belongs to SVGA, VGA and
  // Hercules but not to EGA or CGA.
  const Case cases[] = {
      {"19", true, true, false, false, false},    {"18", true, true, false, false, false},
      {"16", true, true, true, false, false},     {"13", true, true, true, false, false},
      {"4", true, true, true, true, false},       {"3", true, true, true, true, false},
      {"7", true, true, false, false, true},      {"256", true, false, false, false, false},
      {"262", true, false, false, false, false},  {"263", false, false, false, false, false},
      {"HG", false, false, false, false, true},   {"hg", false, false, false, false, true},
      {"99", false, false, false, false, false},  {"-19", false, false, false, false, false},
      {"abc", false, false, false, false, false}, {"", false, false, false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(host::adapter_has_mode(Profile::Svga, c.word), c.svga) << c.word;
    EXPECT_EQ(host::adapter_has_mode(Profile::Vga, c.word), c.vga) << c.word;
    EXPECT_EQ(host::adapter_has_mode(Profile::Ega, c.word), c.ega) << c.word;
    EXPECT_EQ(host::adapter_has_mode(Profile::Cga, c.word), c.cga) << c.word;
    EXPECT_EQ(host::adapter_has_mode(Profile::Hercules, c.word), c.hercules) << c.word;
  }
}

TEST(ModeWords, TheModesOfEachAdapterInWords) {
  EXPECT_EQ(host::adapter_modes(Profile::Svga), "0-7, 13-19 and VESA 256-262");
  EXPECT_EQ(host::adapter_modes(Profile::Vga), "0-7 and 13-19");
  EXPECT_EQ(host::adapter_modes(Profile::Ega), "0-6 and 13-16");
  EXPECT_EQ(host::adapter_modes(Profile::Cga), "0-6");
  EXPECT_EQ(host::adapter_modes(Profile::Hercules), "7 (text) and HG (graphics)");
  // Three neighbours in a row become a range, so 4, 5, 6 gives "4-6", while the pair 13, 14 stays
  // two entries. The last entry is joined with "and".
  EXPECT_EQ(host::mode_list({"4", "5", "6", "13", "14", "HG"}), "4-6, 13, 14 and HG");
  EXPECT_EQ(host::mode_list({"19"}), "19");
}

}  // namespace
