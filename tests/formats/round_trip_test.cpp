// Screen -> file -> screen in every mode the writers save, in both formats: the same video memory,
// the same palette registers or DAC levels, the same picture on the monitor.
#include <gtest/gtest.h>

#include "formats/ogf.h"
#include "formats/pcx.h"
#include "formats/picture_fixture.h"
#include "platform/bios/bios_modes.h"

namespace formats {
namespace {

using platform::Profile;
using testing::Bytes;

struct Format {
  const char* name;
  testing::Routine save;
  testing::Routine show;
};
constexpr Format kPcx{"BILD.PCX", SAVEPCX, RESTPCX};
constexpr Format kOgf{"BILD.OGF", SAVEOGF, RESTOGF};

struct Screen {
  uint16_t mode;
  Profile profile;
};

// Every mode the writers save, on every modelled adapter whose BIOS has it; mode 7 is Hercules
// graphics only on the Hercules card (elsewhere it is a text mode).
std::vector<Screen> written_screens() {
  std::vector<Screen> screens;
  for (Profile profile : {Profile::Cga, Profile::Hercules, Profile::Ega, Profile::Vga, Profile::Svga}) {
    for (const platform::BiosMode& bios : platform::bios_modes(profile)) {
      const display::ModeGeometry* g = display::mode_geometry(bios.number);
      if (!g || !g->saved_by_writers) continue;
      if (bios.number == 0x07 && profile != Profile::Hercules) continue;
      screens.push_back({bios.number, profile});
    }
  }
  return screens;
}

class RoundTrip : public testing::PictureTest {
 protected:
  // A palette other than the mode set's, where the format and the adapter can keep one. The EGA
  // keeps what the BIOS set in its save area. On its 200-line monitor (modes 0x0D, 0x0E) a file
  // records the 16 colours shown; such a colour loads back as the register value of the 350-line
  // monitor, which shows the same colour there except for brown (value 6), left out here.
  void change_palette(uint16_t mode, const Format& format) {
    const Profile profile = pc().profile();
    if (mode == 0x13) {
      Bytes levels(768);
      for (size_t i = 0; i < 768; ++i) levels[i] = uint8_t((i * 37 + 11) % 64);
      set_dac(levels);
    } else if ((mode == 0x0D || mode == 0x0E) && profile == Profile::Ega) {
      const uint8_t colours[] = {0x00, 0x3F, 0x39, 0x3C, 0x01, 0x38, 0x3A, 0x02,
                                 0x3B, 0x03, 0x3D, 0x04, 0x3E, 0x05, 0x07, 0x3F};
      for (uint8_t i = 0; i < 16; ++i) set_palette_register(i, colours[i]);
    } else if (mode >= 0x0D && mode != 0x11) {
      for (uint8_t i = 0; i < 16; ++i) set_palette_register(i, uint8_t((i * 11 + 5) % 64));
    } else if ((mode == 0x04 || mode == 0x05) && format.save == SAVEOGF && profile == Profile::Cga) {
      pc().out(0x3D9, 0x1A);
      pc().memory().write8(0x40, 0x66, 0x1A);
    }
  }
};

TEST_F(RoundTrip, EveryWrittenModeComesBackAsItWas) {
  const std::vector<Screen> screens = written_screens();
  // CGA 3, Hercules 1, EGA 3 + 4, VGA and SVGA 3 + 7 each.
  ASSERT_EQ(screens.size(), 31u);
  for (const Format& format : {kPcx, kOgf}) {
    for (const Screen& s : screens) {
      SCOPED_TRACE(::testing::Message() << format.name << " mode 0x" << std::hex << s.mode << " on "
                                        << platform::profile_name(s.profile));
      boot(s.profile);
      set_mode(s.mode);
      fill_screen(s.mode * 31 + 7);
      change_palette(s.mode, format);
      const std::vector<Bytes> lines = screen();
      const auto registers = palette_registers();
      const Bytes levels = dac();
      const uint8_t colour_select = pc().memory().read8(0x40, 0x66);
      const platform::Frame frame = pc().scanout();

      ASSERT_TRUE(call(format.save, format.name));
      set_mode(s.mode);
      ASSERT_NE(screen(), lines) << "the mode set clears the screen";
      ASSERT_TRUE(call(format.show, format.name));

      EXPECT_EQ(screen(), lines);
      EXPECT_EQ(palette_registers(), registers);
      EXPECT_EQ(dac(), levels);
      EXPECT_EQ(pc().memory().read8(0x40, 0x66), colour_select);
      EXPECT_TRUE(pc().scanout() == frame);
      EXPECT_EQ(pc().dos().open_files(), 0);
    }
  }
}

}  // namespace
}  // namespace formats
