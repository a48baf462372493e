/*
 * Feeds the program random words, keys, adapters and batch flags, and demands exit code 0 and no
 * unexpected file names in the top directory. A round builds a fresh PC, so nothing carries over
 * except the state of the generator.
 */
#include <gtest/gtest.h>

#include <random>

#include "frontend_run.h"

using frontend_test::put_small_pcx;
using frontend_test::run;
using test_support::TestPc;

namespace {

// Runs with words and keys drawn at random end with exit code 0, whatever they hold: no
// exception escapes, the key wait always ends, and only conversions and printed screens appear.
TEST(RandomRuns, AlwaysEndWithExitCode0) {
  // The fixed seed repeats the same rounds; adding or moving a draw changes the cases after it.
  std::mt19937 random(20261224);
  const std::vector<std::string> patterns{"*.PCX", "A.PCX", "*.*", "?.PCX", "NONE.PCX", "sub/*.PCX", "*"};
  const std::vector<std::string> numbers{"0",   "1",  "2",  "3",   "4",  "5", "6",  "7",    "8",    "-1",  "3.5",
                                         "abc", "19", "18", "257", "HG", "4", "13", "0.01", "-0.5", "7.99"};
  // A plain remainder gives the same picks with any standard library, which the standard
  // distributions do not promise.
  auto pick = [&](const std::vector<std::string>& from) { return from[random() % from.size()]; };
  for (int round = 0; round < 300; ++round) {
    const platform::Profile profile = std::array{platform::Profile::Svga, platform::Profile::Ega,
                                                 platform::Profile::Cga, platform::Profile::Hercules}[random() % 4];
    TestPc t(profile);
    put_small_pcx(t, "A.PCX", 0);
    put_small_pcx(t, "B.PCX", 9);
    std::filesystem::create_directory(t.file("sub"));
    put_small_pcx(t, "sub/C.PCX", 3);
    std::vector<std::string> words{pick(patterns)};
    // With the pattern this makes 2 to 7 words, so the usage text and surplus words both occur.
    const size_t count = 1 + random() % 6;
    for (size_t i = 0; i < count; ++i) words.push_back(pick(numbers));
    const int keys = int(random() % 12);
    for (int k = 0; k < keys; ++k)
      t.pc->keyboard().push_char(uint8_t(random() % 3 == 0 ? "CcPp\r\b\x1b"[random() % 7] : random()));
    std::string where;
    for (const std::string& w : words) where += w + " ";
    const auto r = run(t, words, random() % 5 == 0);
    ASSERT_EQ(r.code, 0) << where;
    for (const std::string& name : test_support::list_dir(t.dir.path())) {
      // Conversions keep the base name A or B; those of sub/C.PCX belong in sub, so a C file here
      // fails the test.
      const bool known = name == "A.PCX" || name == "B.PCX" || name == "sub" || name.starts_with("PRINT") ||
                         name.starts_with("A.") || name.starts_with("B.");
      EXPECT_TRUE(known) << where << ": " << name;
    }
  }
}

}  // namespace
