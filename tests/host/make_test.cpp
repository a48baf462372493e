// The picture maker: modern pictures made into DOS pictures, read back by the program's own
// readers on a fresh PC, in the colours each mode group can show.
#include "host/make/make.h"
#include "host/cli/make_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <sstream>
#include <tuple>

#include "frontend/mavrok.h"
#include "frontend/runtime.h"
#include "host/make/fit.h"
#include "host/make/import.h"
#include "host/make/quantise.h"
#include "host/modern_pictures.h"
#include "host/png/png.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using platform::Frame;
using platform::Profile;
using platform::Rgb;

// std::set needs a strict order, so channels compare in the order red, green, blue. Black
// therefore sorts before any other colour, which the two-colour check relies on when it takes the
// last entry as the lit one.
struct RgbOrder {
  bool operator()(const Rgb& x, const Rgb& y) const { return std::tie(x.r, x.g, x.b) < std::tie(y.r, y.g, y.b); }
};
using Colours = std::set<Rgb, RgbOrder>;

// Every pixel goes into the set, so duplicates fold together and the size is the number of
// distinct colours on the screen. A frame without pixels gives an empty set.
Colours colours_of(const Frame& frame) {
  Colours colours;
  for (int y = 0; y < frame.height; ++y)
    for (int x = 0; x < frame.width; ++x) colours.insert(frame.at(x, y));
  return colours;
}

// A photo-like test picture: smooth hues across, brightness down, and a few flat patches.
Frame photo(int w, int h) {
  Frame f = Frame::blank(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // t runs from 0 up to just under 1 across the picture. v falls from 1 on the top row to 1/h
      // on the bottom row, so brightness never quite reaches zero.
      const double t = double(x) / w, v = 1.0 - double(y) / h;
      // The sine is moved into 0 to 1 before it is scaled by 255 * v, so the result fits a byte.
      // The three channels use phases a third of a turn apart, which is what carries the hue
      // around the circle from left to right.
      const auto wave = [&](double phase) { return uint8_t(255 * v * (0.5 + 0.5 * std::sin(6.283 * (t + phase)))); };
      f.set(x, y, {wave(0), wave(0.33), wave(0.67)});
    }
  }
  // For a 400 x 300 picture this covers rows 37 to 74 and columns 50 to 99 with one flat red,
  // drawn over the waves.
  for (int y = h / 8; y < h / 4; ++y)
    for (int x = w / 8; x < w / 4; ++x) f.set(x, y, {200, 40, 40});
  return f;
}

Frame grey_ramp(int w, int h) {
  Frame f = Frame::blank(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Dividing by w - 1 makes the last column exactly 255, so the ramp holds both pure black and
      // pure white. The width must be at least 2. With w = 400, column 200 gives 51000 / 399, cut
      // to 127.
      const uint8_t v = uint8_t(255 * x / (w - 1));
      f.set(x, y, {v, v, v});
    }
  return f;
}

void save_png(const fs::path& path, const Frame& frame) { test_support::write_file(path, host::encode_png(frame)); }

// Reads a made file the way a user would see it: a machine built anew for the adapter, with the
// folder as its DOS root, is put in the mode before the type's reader draws. Nothing left over
// from the making can reach the result. The name is a DOS name within dir, and the type must be
// one that has routines.
Frame read_back(const fs::path& dir, const std::string& name, int type, const std::string& mode, Profile adapter) {
  platform::MachineOptions o = platform::Machine::options_for(adapter);
  o.dos_root = dir;
  platform::Machine pc(o);
  host::set_picture_mode(pc, mode);
  frontend::call(pc, frontend::routines_for(type)->reader, {name});
  return pc.scanout();
}

// What one run of the maker left behind. The screen stays a default frame when no file was made,
// so a test checks its width before it trusts the pixels.
struct Made {
  Frame screen;
  std::string messages;
  host::Status status = host::Status::Done;
};

Made make(const fs::path& image, int type, const std::string& mode, Profile adapter,
          host::FitKind fit = host::FitKind::Scale, bool diffusion = true) {
  // The output goes beside the image itself, so a test that lists the folder sees the source and
  // whatever was made from it.
  host::MakeRequest request;
  request.type = type;
  request.mode_word = mode;
  request.adapter = adapter;
  request.out_dir = image.parent_path();
  request.fit = fit;
  request.diffusion = diffusion;
  frontend::TextOut err;
  host::Messages messages(err, false);
  // A refused plan skips the making, but the messages and the status are still returned, so a
  // caller can test refusals and failures through the same helper.
  if (const std::optional<host::MakePlan> plan = host::plan_pictures(request, messages)) {
    const fs::path images[] = {image};
    host::make_pictures(*plan, images, nullptr, false, messages);
  }
  Made made{{}, err.text(), messages.status()};
  // The type indexes the table of file extensions, and the name is worked out the way the maker
  // names its files. The existence check below keeps the reader from being called for a file that
  // was never written.
  const std::string name = host::made_dos_name(image, frontend::type_table()[size_t(type)]);
  if (fs::exists(image.parent_path() / name)) made.screen = read_back(image.parent_path(), name, type, mode, adapter);
  return made;
}

// The mean absolute difference of the 8 x 8 block means, in linear light (255 for full scale),
// of the made screen and the fitted picture: dithering keeps the means of small areas.
double block_mean_error(const Frame& made, const host::LinearPicture& fitted) {
  // The fitted picture must be as large as the made one, and the frame must hold at least one
  // whole block, or the final division has no samples. Rows and columns beyond the last whole
  // block are left out: with 350 lines, 43 blocks cover 344 and the last 6 are not measured.
  constexpr int kBlock = 8;
  double total = 0;
  int samples = 0;
  for (int by = 0; by + kBlock <= made.height; by += kBlock) {
    for (int bx = 0; bx + kBlock <= made.width; bx += kBlock) {
      // Each channel is a sample of its own, so a colour cast counts as an error even where the
      // overall brightness agrees.
      for (int c = 0; c < 3; ++c) {
        double got = 0, want = 0;
        for (int y = by; y < by + kBlock; ++y) {
          for (int x = bx; x < bx + kBlock; ++x) {
            const Rgb p = made.at(x, y);
            // The screen holds sRGB bytes while the fitted picture is already linear, so only this
            // side is converted. Averaging the bytes directly would misjudge dithered areas, as
            // light adds up linearly.
            got += host::srgb_to_linear(c == 0 ? p.r : c == 1 ? p.g : p.b);
            want += fitted.at(x, y)[c];
          }
        }
        const double n = kBlock * kBlock;
        // The difference is taken after summing the block, so a pixel too light cancels a
        // neighbour too dark, as dithering intends. If the sums differ by 0.64 over 64 pixels, the
        // sample is 255 * 0.01 = 2.55.
        total += 255 * std::abs(got - want) / n;
        ++samples;
      }
    }
  }
  return total / samples;
}

// The rule a screen's colours are held to: up to 256 at DAC levels, 16 out of the 64 EGA colours,
// the 16 fixed RGBI colours, a CGA palette with one background, or any two colours.
enum class Limit { Dac, EgaOf64, Rgbi, Cga, Mono };

// Bits 2, 1 and 0 of the index switch red, green and blue on at 0xAA, and bit 3 adds 0x55 to all
// three. Index 12 is binary 1100, which gives FF, 55, 55.
Rgb rgbi(int i) {
  // Colour 6 is brown, with its green halved. The formula below would give AA, AA, 00, a dark
  // yellow.
  if (i == 6) return {0xAA, 0x55, 0x00};
  const auto level = [i](int bit) { return uint8_t(((i >> bit) & 1) * 0xAA + ((i >> 3) & 1) * 0x55); };
  return {level(2), level(1), level(0)};
}

// The colours the mode group allows, or the first colour outside them.
std::string outside_limit(const Colours& colours, Limit limit) {
  // The multiples of 0x55 in a byte are 0, 85, 170 and 255, the four levels that two bits per
  // channel can give.
  const auto two_bit = [](uint8_t v) { return v % 0x55 == 0; };
  // A value passes only if cutting it to six bits and widening it again returns the same byte, so
  // a level the DAC cannot produce is caught.
  const auto dac = [](uint8_t v) { return platform::dac_to_8bit(v >> 2) == v; };
  const auto named = [](const Rgb& c) {
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
  };
  Colours all_rgbi;
  for (int i = 0; i < 16; ++i) all_rgbi.insert(rgbi(i));
  const size_t most = limit == Limit::Dac ? 256 : limit == Limit::Cga ? 4 : limit == Limit::Mono ? 2 : 16;
  // The count is tested before the colours themselves. An empty result means everything is within
  // the limit; any other text goes straight into the test's failure output.
  if (colours.size() > most) return std::to_string(colours.size()) + " colours";
  if (limit == Limit::Cga) {
    // Three colours of one CGA palette (either intensity, or mode 5's) and any background.
    const std::vector<Colours> palettes = {{rgbi(2), rgbi(4), rgbi(6)}, {rgbi(10), rgbi(12), rgbi(14)},
                                           {rgbi(3), rgbi(5), rgbi(7)}, {rgbi(11), rgbi(13), rgbi(15)},
                                           {rgbi(3), rgbi(4), rgbi(7)}, {rgbi(11), rgbi(12), rgbi(15)}};
    for (const Colours& p : palettes) {
      int backgrounds = 0;
      // A colour of the palette costs nothing, another RGBI colour costs 1 as a possible
      // background, and a colour outside RGBI costs 2, which rules the palette out by itself.
      // Colours 1, 10, 12 and 14 against the second palette cost 1 for the blue, so they pass.
      for (const Rgb& c : colours) backgrounds += p.count(c) == 0 ? (all_rgbi.count(c) ? 1 : 2) : 0;
      if (backgrounds <= 1) return {};
    }
    return "no CGA palette";
  }
  for (const Rgb& c : colours) {
    // The last branch is the two-colour limit: the count has already been checked, and which two
    // colours they are does not matter. CGA has returned above and never gets here.
    const bool ok = limit == Limit::Dac       ? dac(c.r) && dac(c.g) && dac(c.b)
                    : limit == Limit::EgaOf64 ? two_bit(c.r) && two_bit(c.g) && two_bit(c.b)
                    : limit == Limit::Rgbi    ? all_rgbi.count(c) == 1
                                              : true;
    if (!ok) return named(c);
  }
  return {};
}

// One mode on one adapter, with the file types to try in it. Each type is made and read back
// separately under the same colour limit and error bound.
struct RoundTrip {
  std::string mode;
  Profile adapter;
  std::vector<int> types;
  Limit limit;
  double most_error;  // of the block means, in linear light (255 full scale)
};

// Checks two things for each case: the colours read back obey the mode's limit, and the small
// areas keep the light of the source. The first alone would pass a wrong picture in legal colours.
TEST(Make, EveryModeGroupAndTypeReadsBackWithinTheModesColours) {
  // A file that keeps no palette of its own in the mode shows the mode's default colours, and
  // the picture is made in those.
  // The default CGA palettes cast their colour over greys: their bound is wider.
  const RoundTrip cases[] = {
      {"19", Profile::Svga, {0, 3, 6}, Limit::Dac, 2},
      {"19", Profile::Svga, {1}, Limit::Dac, 2},
      {"257", Profile::Svga, {0, 3}, Limit::Dac, 2},
      {"258", Profile::Svga, {3}, Limit::EgaOf64, 6},
      {"18", Profile::Vga, {3, 6}, Limit::EgaOf64, 6},
      {"18", Profile::Vga, {0, 1}, Limit::Rgbi, 6},
      {"16", Profile::Vga, {3, 6}, Limit::EgaOf64, 6},
      {"16", Profile::Ega, {3, 6}, Limit::EgaOf64, 6},
      {"13", Profile::Ega, {7}, Limit::Rgbi, 6},
      {"13", Profile::Vga, {3}, Limit::Rgbi, 6},
      {"4", Profile::Cga, {2, 3, 6, 7}, Limit::Cga, 24},
      {"5", Profile::Cga, {3}, Limit::Cga, 24},
      {"5", Profile::Cga, {6}, Limit::Cga, 10},
      {"6", Profile::Cga, {2, 3}, Limit::Mono, 4},
      {"17", Profile::Vga, {3}, Limit::Mono, 4},
      {"HG", Profile::Hercules, {2, 3, 7}, Limit::Mono, 4},
  };
  for (const RoundTrip& c : cases) {
    for (int type : c.types) {
      SCOPED_TRACE("mode " + c.mode + ", type " + std::to_string(type));
      test_support::TempDir dir;
      // Screens of four or two colours cannot follow the hues of the photo, so they are judged on
      // a grey ramp instead.
      const bool few = c.limit == Limit::Cga || c.limit == Limit::Mono;
      const Frame source = few ? grey_ramp(400, 300) : photo(400, 300);
      save_png(dir / "shot.png", source);
      const Made made = make(dir / "shot.png", type, c.mode, c.adapter);
      ASSERT_EQ(made.status, host::Status::Done) << made.messages;
      // A default frame has no width. Stopping here also keeps the block measure from dividing by
      // zero samples.
      ASSERT_GT(made.screen.width, 0) << "no file read back";
      const Colours colours = colours_of(made.screen);
      EXPECT_EQ(outside_limit(colours, c.limit), "");
      // The reference is fitted to the size actually read back, with the same kind of fit that
      // make uses by default, so the two can be compared pixel for pixel.
      host::LinearPicture fitted =
          host::fit_to_screen(source, host::FitKind::Scale, made.screen.width, made.screen.height);
      // A two-colour screen may light its pixels in something other than white, so the reference
      // is first brought to black and that screen's own lit colour, the last in the set's order.
      if (c.limit == Limit::Mono) fitted = host::in_two_colours(fitted, {0, 0, 0}, *colours.rbegin());
      EXPECT_LT(block_mean_error(made.screen, fitted), c.most_error);
    }
  }
}

// A file cut short is not made into a picture with its lower part black, whatever its format.
TEST(Make, CutPicturesOfEveryFormatAreNotMade) {
  const Frame picture = photo(96, 64);
  Frame few = Frame::blank(96, 64);  // a GIF holds 256 colours
  // x / 6 and y / 4 each run from 0 to 15, which gives 16 * 16 = 256 different colours, exactly
  // what a GIF palette can hold.
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 96; ++x) few.set(x, y, {uint8_t(x / 6 * 16), uint8_t(y / 4 * 16), 90});
  const std::pair<const char*, std::vector<uint8_t>> files[] = {
      {"cut.png", host::encode_png(picture)},
      {"cut.jpg", modern_pictures::jpeg_of(picture)},
      {"cut.gif", modern_pictures::gif_of(few)},
      {"cut.bmp", modern_pictures::bmp_of(picture)},
  };
  // Each format is cut to half its bytes in a folder of its own, so the listing at the end shows
  // whether that one case left anything behind.
  for (const auto& [name, whole] : files) {
    test_support::TempDir dir;
    test_support::write_file(dir / name,
                             std::vector<uint8_t>(whole.begin(), whole.begin() + ptrdiff_t(whole.size() / 2)));
    const Made made = make(dir / name, 3, "19", Profile::Svga);
    EXPECT_EQ(made.status, host::Status::Failed) << name;
    EXPECT_NE(made.messages.find(std::string(name) + ": not made: the picture is damaged or ends early"),
              std::string::npos)
        << made.messages;
    // Finding only the source proves that no partial output stays on disk after the failure.
    EXPECT_EQ(test_support::list_dir(dir.path()), std::vector<std::string>{name}) << "no file made";
  }
}

// Pictures drawn only in colours the mode can show come back exactly: the chosen colours are
// the picture's own.
TEST(Make, PicturesInTheModesOwnColoursComeBackExactly) {
  struct Exact {
    std::string mode;
    Profile adapter;
    int type;
    std::vector<Rgb> colours;
  };
  std::vector<Rgb> dac_grid;  // 256 colours at DAC levels, far enough apart to stay apart
  // Red and green take 8 levels in steps of 9, blue takes 4 in steps of 20, so 8 * 8 * 4 gives 256
  // distinct colours within the DAC's range of 0 to 63. The last one, i = 255, is 63, 63, 60.
  for (int i = 0; i < 256; ++i)
    dac_grid.push_back({platform::dac_to_8bit(uint8_t((i & 7) * 9)), platform::dac_to_8bit(uint8_t((i >> 3 & 7) * 9)),
                        platform::dac_to_8bit(uint8_t((i >> 6) * 20))});
  std::vector<Rgb> ega_odd;  // 16 of the 64 that are not the default 16
  // Takes the entries 1, 5, 9 and so on up to 61 of the 64.
  for (int v = 0; v < 16; ++v) ega_odd.push_back(host::ega_colours()[size_t(v * 4 + 1)]);
  const Exact cases[] = {
      {"19", Profile::Vga, 3, dac_grid},
      {"18", Profile::Vga, 3, ega_odd},
      {"256", Profile::Svga, 3, dac_grid},
      {"260", Profile::Svga, 3, ega_odd},
      {"4", Profile::Cga, 6, {rgbi(1), rgbi(10), rgbi(12), rgbi(14)}},  // palette 0 bright on blue
      {"5", Profile::Cga, 6, {rgbi(0), rgbi(3), rgbi(4), rgbi(7)}},
  };
  for (const Exact& c : cases) {
    // Both settings must give the same screen: where every source colour can be shown exactly,
    // there is no error for diffusion to spread.
    for (bool diffusion : {false, true}) {
      SCOPED_TRACE("mode " + c.mode + (diffusion ? ", diffused" : ", flat"));
      platform::Machine probe(c.adapter);
      // This machine serves only to learn the mode's size. A null geometry means the adapter does
      // not have the mode, and the test stops before using it.
      const display::ModeGeometry* g = host::set_picture_mode(probe, c.mode);
      ASSERT_NE(g, nullptr);
      Frame source = Frame::blank(g->width, g->lines);
      // Blocks of 20 x 25 pixels step through the colours and wrap at the end of the list. On a
      // 320 x 200 screen the index runs from 0 to 15 + 16 * 7 = 127.
      for (int y = 0; y < g->lines; ++y)
        for (int x = 0; x < g->width; ++x)
          source.set(x, y, c.colours[size_t(x / 20 + 16 * (y / 25)) % c.colours.size()]);
      test_support::TempDir dir;
      save_png(dir / "flat.png", source);
      // The source already has the size of the screen, and no fitting is asked for, so no
      // resampling can blend neighbouring colours and spoil the exact comparison.
      const Made made = make(dir / "flat.png", c.type, c.mode, c.adapter, host::FitKind::None, diffusion);
      EXPECT_TRUE(made.screen == source) << made.messages;
    }
  }
}

// A GX file holds 64 KB packed: a dithered photo of 640 x 350 does not fit, its flat colours do.
TEST(Make, AScreenTooDetailedForItsFormatIsMadeWithoutDithering) {
  test_support::TempDir dir;
  save_png(dir / "shot.png", photo(400, 300));
  const Made made = make(dir / "shot.png", 7, "16", Profile::Ega);
  // Falling back to flat colours is reported in a message, but it does not count as a failure.
  EXPECT_EQ(made.status, host::Status::Done) << made.messages;
  EXPECT_NE(made.messages.find("shot.png: dithered, the screen is too detailed for a GX file: made without dithering"),
            std::string::npos)
      << made.messages;
  EXPECT_EQ(outside_limit(colours_of(made.screen), Limit::Rgbi), "");
}

// Goes through the whole command rather than the plan alone, to show that the refusal comes before
// the output folder is created.
TEST(Make, AWriterThatCannotSaveTheModeIsRefusedBeforeAnythingIsDone) {
  test_support::TempDir dir;
  save_png(dir / "shot.png", photo(64, 48));
  host::Options options;
  options.tool = host::HostTool::Make;
  options.make_type = 2;  // IMG keeps no 256-colour screens
  options.mode = "19";
  options.out = dir / "made";
  options.words = {(dir / "shot.png").string()};
  frontend::TextOut err;
  host::Messages messages(err, true);
  host::make_command(options, messages);
  EXPECT_EQ(messages.exit_code(), 1);
  EXPECT_NE(err.text().find("mavrok: --make=2: conversion refused"), std::string::npos) << err.text();
  EXPECT_FALSE(fs::exists(dir / "made"));
  EXPECT_EQ(test_support::list_dir(dir.path()), std::vector<std::string>{"shot.png"});
}

// The writer's probe needs a scratch directory; without one nothing is made, and nothing fails
// worse than a message.
TEST(Make, WithoutAScratchDirectoryNothingIsMade) {
  const char* saved = std::getenv("TMPDIR");
  // The value is copied at once, because a later setenv may invalidate the pointer that getenv
  // returned.
  const std::string before = saved ? saved : "";
  setenv("TMPDIR", "/nonexistent/scratch", 1);
  host::MakeRequest request;
  request.mode_word = "19";
  frontend::TextOut err;
  host::Messages messages(err, false);
  const bool planned = host::plan_pictures(request, messages).has_value();
  // The environment belongs to the whole process, so it is restored before the checks. A variable
  // that was not set is removed again rather than left empty, which is a different state.
  if (saved) setenv("TMPDIR", before.c_str(), 1);
  else unsetenv("TMPDIR");
  EXPECT_FALSE(planned);
  EXPECT_EQ(messages.exit_code(), 1);
  EXPECT_EQ(err.text(), "mavrok: /nonexistent/scratch: no scratch directory can be made here (TMPDIR); nothing made\n");
}

// Faults in the options exit with 2, unlike the 1 of a picture that could not be made. The named
// a.png is never created, so each refusal has to come from the options alone.
TEST(Make, WrongModesAndMissingWordsAreRefusalsOfTheOptions) {
  struct Case {
    std::optional<std::string> mode;
    Profile adapter;
    std::vector<std::string> words;
    std::string says;
  };
  // Each text is looked for anywhere in the output. The last one ends with a line break, which
  // proves that no other adapter is suggested for mode 3, a text mode.
  const Case cases[] = {
      {std::nullopt, Profile::Svga, {"a.png"}, "mavrok: --make: needs --mode"},
      {"19", Profile::Svga, {}, "mavrok: --make: needs the pictures"},
      {"19",
       Profile::Cga,
       {"a.png"},
       "mavrok: --mode=19: sets no graphics mode on the cga adapter; --adapter=svga has it"},
      {"HG", Profile::Vga, {"a.png"}, "on the vga adapter; --adapter=hercules has it"},
      {"3", Profile::Svga, {"a.png"}, "mavrok: --mode=3: sets no graphics mode on the svga adapter\n"},
  };
  for (const Case& c : cases) {
    host::Options options;
    options.make_type = 3;
    options.mode = c.mode;
    options.adapter = c.adapter;
    options.words = c.words;
    options.display = host::DisplayChoice::None;
    frontend::TextOut err;
    host::Messages messages(err, false);
    host::make_command(options, messages);
    EXPECT_EQ(messages.exit_code(), 2) << c.says;
    EXPECT_NE(err.text().find(c.says), std::string::npos) << err.text();
  }
}

// Empty files are enough, since only names matter here. A base that fits DOS is just put in
// capitals; otherwise spaces and dots drop out and a numbered tail is added. The two holiday names
// share their first six letters, so the second gets ~2. A folder that does not exist still gives a
// name.
TEST(Make, FilesAreNamedAsTheDosLayerNamesTheirPictures) {
  test_support::TempDir dir;
  for (const char* name : {"holiday photo.png", "holiday photos.png", "Sun.JPG", "a.b.gif"})
    test_support::write_file(dir / name, {});
  EXPECT_EQ(host::made_dos_name(dir / "Sun.JPG", ".PCX"), "SUN.PCX");
  EXPECT_EQ(host::made_dos_name(dir / "holiday photo.png", ".OGF"), "HOLIDA~1.OGF");
  EXPECT_EQ(host::made_dos_name(dir / "holiday photos.png", ".OGF"), "HOLIDA~2.OGF");
  EXPECT_EQ(host::made_dos_name(dir / "a.b.gif", ".GX1"), "AB~1.GX1");
  EXPECT_EQ(host::made_dos_name("/nowhere/Sun.png", ".PCX"), "SUN.PCX");
}

// In each case just one of the two names is filled: the DOS name when the image's name fits 8.3,
// or else a host name that keeps the long base. A four-letter extension such as .jpeg already
// makes a name long.
TEST(Make, MadeFilesOfLongNamesTakeTheirBase) {
  test_support::TempDir dir;
  struct Case {
    const char* image;
    const char* dos_name;
    const char* host_name;
  };
  // In these cases the new extension is in small letters only when the image's whole name has no
  // capital: "Beach Day.png" gives .PCX through its base, and "2024 01 01.PNG" through its
  // extension.
  for (const Case& c : {Case{"Sun.JPG", "SUN.PCX", ""}, Case{"sun.png", "SUN.PCX", ""},
                        Case{"holiday photo.png", "", "holiday photo.pcx"}, Case{"Beach Day.png", "", "Beach Day.PCX"},
                        Case{"photo.jpeg", "", "photo.pcx"}, Case{"a.b.gif", "", "a.b.pcx"},
                        Case{".png", "", ".png.pcx"}, Case{"2024 01 01.PNG", "", "2024 01 01.PCX"}}) {
    const host::MadeFile file = host::made_file(dir / c.image, ".PCX");
    EXPECT_EQ(file.dos_name, c.dos_name) << c.image;
    EXPECT_EQ(file.host_name, c.host_name) << c.image;
  }
}

TEST(Make, TwoPicturesOfOneDosNameMakeOneFileAndAFailure) {
  test_support::TempDir dir;
  save_png(dir / "sun.png", photo(32, 32));
  save_png(dir / "sun.gif", grey_ramp(32, 32));  // not a GIF: the name is what counts
  host::MakeRequest request;
  request.mode_word = "19";
  // A separate output folder keeps the sources out of the final listing, so it holds made files
  // only.
  request.out_dir = dir / "out";
  fs::create_directory(request.out_dir);
  frontend::TextOut err;
  host::Messages messages(err, false);
  const std::optional<host::MakePlan> plan = host::plan_pictures(request, messages);
  ASSERT_TRUE(plan);
  const fs::path images[] = {dir / "sun.png", dir / "sun.gif"};
  host::make_pictures(*plan, images, nullptr, false, messages);
  // The first picture keeps the name and is still made. The second is reported and turns the exit
  // code to 1 instead of overwriting the file.
  EXPECT_EQ(messages.exit_code(), 1);
  EXPECT_EQ(test_support::list_dir(request.out_dir), std::vector<std::string>{"SUN.PCX"});
  EXPECT_NE(err.text().find("is already made from"), std::string::npos) << err.text();
}

// Records what the display is shown; a wait that finds no typed key gets Enter.
struct Watcher final : host::Display {
  std::vector<std::string> shown;
  int waits = 0, idles = 0;
  void key_wait_started(platform::Machine&) override { ++waits; }
  void picture_shown(platform::Machine&, std::string_view name, std::string_view) override {
    // The name arrives as a view, so it is copied into a string that outlives the call.
    shown.emplace_back(name);
  }
  // Pressing Enter here lets a wait end when the scripted keys have run out, so the test fails on
  // its counts rather than hanging.
  void idle(platform::Machine& pc, int, bool) override {
    ++idles;
    pc.keyboard().push_char(13);
  }
};

TEST(Make, EachMadePictureIsShownAndWaitsForAKeyUntilEsc) {
  test_support::TempDir dir;
  for (const char* name : {"a.png", "b.png", "c.png", "d.png"}) save_png(dir / name, photo(32, 24));
  host::MakeRequest request;
  request.mode_word = "19";
  request.out_dir = dir.path();
  request.keys = {'x', 27};  // any key, then Esc: c.png and d.png are made without waiting
  frontend::TextOut err;
  host::Messages messages(err, false);
  const std::optional<host::MakePlan> plan = host::plan_pictures(request, messages);
  ASSERT_TRUE(plan);
  Watcher watcher;
  const fs::path images[] = {dir / "a.png", dir / "b.png", dir / "c.png", dir / "d.png"};
  host::make_pictures(*plan, images, &watcher, true, messages);
  EXPECT_EQ(messages.exit_code(), 0) << err.text();
  EXPECT_EQ(watcher.shown, (std::vector<std::string>{"A.PCX", "B.PCX", "C.PCX", "D.PCX"}));
  // The x ends the wait on a.png and Esc the one on b.png, so two waits begin although all four
  // pictures are shown.
  EXPECT_EQ(watcher.waits, 2);
  // No idling means the scripted keys alone ended both waits.
  EXPECT_EQ(watcher.idles, 0);
}

}  // namespace
