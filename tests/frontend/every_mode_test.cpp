#include <gtest/gtest.h>

#include "frontend_run.h"
#include "support/screen.h"

using frontend_test::run;
using test_support::TestPc;

namespace {

// Every video-mode word on every adapter: a 256-colour and a 16-colour picture are shown, saved
// with C and the run ends in a text mode; nothing throws and nothing but the conversions is
// written.
TEST(EveryMode, AnyModeWordOnAnyAdapterRunsToItsEnd) {
  test_support::PcxPicture wide = test_support::test_picture_8bit(800, 30);
  test_support::PcxPicture planar = test_support::test_picture_8bit(700, 40);
  planar.pixel = [](int x, int y) { return uint8_t((x ^ y) & 15); };
  const std::vector<uint8_t> wide_file = test_support::pcx_8bit(wide);
  const std::vector<uint8_t> planar_file = test_support::pcx_planar16(planar);
  for (platform::Profile profile : {platform::Profile::Svga, platform::Profile::Vga, platform::Profile::Ega,
                                    platform::Profile::Cga, platform::Profile::Hercules}) {
    std::vector<std::string> modes{"HG", "hg", "-1", "65535", "0x13", "1e3"};
    for (int m = 0; m < 264; ++m) modes.push_back(std::to_string(m));
    for (const std::string& mode : modes) {
      TestPc t(profile);
      test_support::write_file(t.file("A.PCX"), wide_file);
      test_support::write_file(t.file("B.PCX"), planar_file);
      t.type("C\rC\r");
      const auto r = run(t, {"*.PCX", "3", mode, "0", "3"});
      const std::string where = std::string(platform::profile_name(profile)) + " mode " + mode;
      ASSERT_EQ(r.code, 0) << where;
      EXPECT_EQ(r.err, "") << where;
      EXPECT_EQ(t.host.waits.size(), 4u) << where;
      const int end_mode = test_support::bios_mode(*t.pc);
      EXPECT_TRUE(end_mode == 3 || end_mode == 7) << where << ": " << end_mode;
      EXPECT_EQ(test_support::list_dir(t.dir.path()), (std::vector<std::string>{"A.PCX", "B.PCX"})) << where;
    }
  }
}

}  // namespace
