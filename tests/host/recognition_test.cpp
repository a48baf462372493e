// Recognition on a corpus made here: every mode each writer saves, written by the program's own
// writers, must come back with its type, mode and adapter (or, where two modes leave the same
// bytes, with the mode among those named as fitting equally); files that are no DOS picture must
// not be taken for one.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <random>

#include "formats/gx.h"
#include "formats/img.h"
#include "formats/ogf.h"
#include "formats/ovi.h"
#include "formats/pcx.h"
#include "formats/pic.h"
#include "formats/picture_fixture.h"
#include "host/recognition/recognition.h"
#include "platform/bios/bios_modes.h"

namespace host {
namespace {

using formats::testing::Bytes;
using platform::Profile;

// One of the program's writers with the modes it is tried in; type is the number recognition has
// to answer for its files.
struct Writer {
  const char* format;
  int type;
  formats::testing::Routine save;
  std::vector<uint16_t> modes;  // 0x07 alone: Hercules graphics; kHerculesText: text mode 7 on the Hercules card
};

// A marker, not a mode to set: 0x07 in these lists already means Hercules graphics, so text mode 7
// needs a value of its own. draw sets no mode for it, and expected_word and profile_for check for
// it by name.
constexpr uint16_t kHerculesText = 0x7007;
const std::vector<uint16_t> kCgaAndUp = {0x04, 0x05, 0x06, 0x07, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12, 0x13};
const std::vector<uint16_t> kText = {0x00, 0x01, 0x02, 0x03};

// The order counts: WriterHeadersAreCertainAndNameTheirMode picks writers by index, from 0 for PCX
// to 4 for PIC. Memory images take the 4 text modes, the 11 of kCgaAndUp and Hercules text, 16 in
// all; OVI adds 0x100 to 0x107 and has 24; GX has 15, without Hercules text.
std::vector<Writer> writers() {
  std::vector<uint16_t> memory = kText;
  memory.insert(memory.end(), kCgaAndUp.begin(), kCgaAndUp.end());
  memory.push_back(kHerculesText);
  std::vector<uint16_t> ovi = memory;
  for (uint16_t m = 0x100; m <= 0x107; ++m) ovi.push_back(m);
  std::vector<uint16_t> gx = kText;
  gx.insert(gx.end(), kCgaAndUp.begin(), kCgaAndUp.end());
  return {
      {"PCX", 3, formats::SAVEPCX, kCgaAndUp}, {"OGF", 6, formats::SAVEOGF, kCgaAndUp},
      {"GX", 7, formats::GXSAVE, gx},          {"IMG", 2, formats::SAVEIMG, {0x04, 0x05, 0x06, 0x07}},
      {"PIC", 1, formats::SAVEPIC, memory},    {"OVI", 0, formats::SAVEOVI, ovi},
  };
}

std::string expected_word(uint16_t mode) {
  // mode_word gives HG for 0x07, so the text screen of the same card has to be answered before it
  // is asked.
  if (mode == kHerculesText) return "7";
  return mode_word(mode);
}
Profile profile_for(uint16_t mode) { return mode == 0x07 || mode == kHerculesText ? Profile::Hercules : Profile::Svga; }

// The values index the counts of the printed table, so their order has to match its headings.
enum class Verdict { Right, Ambiguous, Wrong };

// The form as the description names it: up to where it names the mode, without the details in
// brackets.
std::string form_in(const std::string& description) {
  std::string form = description.substr(0, description.find("; shown in"));
  // A detail goes with the space before it: "24-bit colour (8 bits x 3 planes, 100 bytes a line)"
  // becomes "24-bit colour". The search goes on from the same place, since the erase has moved the
  // rest of the text there. A detail ends at the first closing bracket, so brackets within
  // brackets would leave a remainder.
  for (size_t open = form.find(" ("); open != std::string::npos; open = form.find(" (", open))
    form.erase(open, form.find(')', open) + 1 - open);
  return form;
}

// The right mode on the wrong adapter is Wrong, not Ambiguous. Another mode passes as Ambiguous if
// the expected word is among the equally fitting ones, and then the adapter is not compared.
Verdict judge(const Recognition& r, int type, uint16_t mode) {
  if (!r.placed() || *r.type != type) return Verdict::Wrong;
  const std::string word = expected_word(mode);
  if (r.mode == word) return r.adapter == profile_for(mode) ? Verdict::Right : Verdict::Wrong;
  for (const std::string& w : r.equally_fitting)
    if (w == word) return Verdict::Ambiguous;
  return Verdict::Wrong;
}

class Recognise : public formats::testing::PictureTest {
 protected:
  // detailed: every byte drawn from a generator; else lines that change little from the one
  // above, which a GX file of the 350-line modes can hold.
  void draw(uint16_t mode, bool detailed) {
    boot(profile_for(mode));
    if (mode != kHerculesText) set_mode(mode);  // the Hercules card starts in text mode 7
    if (mode <= 0x03 || mode == kHerculesText) {
      // Seeded with the mode, so that a screen that fails comes out the same on the next run.
      std::mt19937 random(mode);
      // The Hercules card has its text at B000, as monochrome cards do; colour text modes 0 to 3
      // have theirs at B800.
      const uint16_t segment = mode == kHerculesText ? 0xB000 : 0xB800;
      // Characters of every code in cells of the few attributes a screen uses.
      constexpr uint8_t kAttributes[] = {0x07, 0x1F, 0x70, 0x4E};
      // 80 x 25 cells of two bytes, the character at the even address and its attribute after it.
      // A page of a 40-column mode is the first 2000 of these bytes.
      for (uint16_t i = 0; i < 4000; i += 2) {
        pc().memory().write8(segment, i, uint8_t(random()));
        pc().memory().write8(segment, uint16_t(i + 1), kAttributes[random() % 4]);
      }
      return;
    }
    if (detailed) {
      fill_screen(mode * 7 + 1);
    } else {
      calm_screen(mode);
    }
  }
  // GX gets the calm screen, the other writers the detailed one. The file name depends on the
  // format alone, so each file is recognised before the next mode is written.
  Recognition written(const Writer& w, uint16_t mode) {
    draw(mode, w.save != formats::GXSAVE);
    const std::string name = std::string("X.") + w.format;
    EXPECT_TRUE(call(w.save, name));
    return recognise_file(dir() / name);
  }
};

TEST_F(Recognise, EveryWrittenModeComesBackAsWritten) {
  std::map<std::string, std::array<int, 3>> table;
  for (const Writer& w : writers()) {
    for (uint16_t mode : w.modes) {
      const Recognition r = written(w, mode);
      const Verdict v = judge(r, w.type, mode);
      ++table[w.format][size_t(v)];
      // Ambiguous shows in the table but does not fail the test; a wrong type, mode or adapter
      // does.
      EXPECT_NE(v, Verdict::Wrong) << w.format << " mode 0x" << std::hex << mode << ": type " << (r.type ? *r.type : -1)
                                   << " mode " << r.mode << " adapter " << platform::profile_name(r.adapter) << ": "
                                   << r.description;
      EXPECT_EQ(r.description.find('\t'), std::string::npos);
      // The form is cut out of the description anew here, so that the field and the text cannot
      // drift apart.
      EXPECT_EQ(r.form, form_in(r.description));
      EXPECT_TRUE(shows_whole(r, r.mode));
    }
  }
  std::printf("format  right  ambiguous  wrong\n");
  for (const auto& [format, counts] : table)
    std::printf("%-6s  %5d  %9d  %5d\n", format.c_str(), counts[0], counts[1], counts[2]);
}

TEST_F(Recognise, WriterHeadersAreCertainAndNameTheirMode) {
  struct Case {
    const Writer* writer;
    uint16_t mode;
  };
  // Kept in a variable for the whole test because the cases point into it.
  const std::vector<Writer> all = writers();
  for (const Case& c : std::vector<Case>{
           {&all[0], 0x13}, {&all[0], 0x12}, {&all[1], 0x05}, {&all[2], 0x10}, {&all[3], 0x07}, {&all[4], 0x12}}) {
    const Recognition r = written(*c.writer, c.mode);
    EXPECT_EQ(r.confidence, Confidence::High) << c.writer->format << " " << r.description;
    EXPECT_FALSE(r.ambiguous()) << c.writer->format << " " << r.description;
  }
}

TEST_F(Recognise, PcxAreaIsThePicturesOwn) {
  formats::PcxHeader h;
  h.bits_per_pixel = 8;
  h.planes = 1;
  // PCX corners are inclusive: 16 to 115 is 100 pixels and 10 to 59 is 50 lines.
  h.xmin.set(16), h.ymin.set(10), h.xmax.set(16 + 99), h.ymax.set(10 + 49);
  h.bytes_per_line.set(100);
  Bytes file(sizeof h);
  std::memcpy(file.data(), &h, sizeof h);
  const Recognition r = recognise(file);
  ASSERT_TRUE(r.placed());
  EXPECT_EQ(r.mode, "19");
  ASSERT_TRUE(r.area.has_value());
  EXPECT_EQ(r.area->x, 16);
  EXPECT_EQ(r.area->y, 10);
  EXPECT_EQ(r.area->width, 100);
  EXPECT_EQ(r.area->height, 50);
  EXPECT_NE(r.confidence, Confidence::High);  // no palette block: the DAC keeps its colours

  // A header alone: placed, but not sure.
  formats::PcxHeader planar;
  // 640 x 480 in 4 planes of 1 bit is enough to name mode 18, but with no picture data behind the
  // header the confidence has to drop to Low.
  planar.bits_per_pixel = 1;
  planar.planes = 4;
  planar.xmax.set(639), planar.ymax.set(479);
  planar.bytes_per_line.set(80);
  Bytes bare(sizeof planar);
  std::memcpy(bare.data(), &planar, sizeof planar);
  const Recognition header_only = recognise(bare);
  EXPECT_EQ(header_only.mode, "18");
  EXPECT_EQ(header_only.confidence, Confidence::Low);
  EXPECT_NE(header_only.description.find("too short"), std::string::npos) << header_only.description;
}

// size must be at least that of the header, which is copied whole; the bytes after it stay zero.
Bytes header_file(const formats::PcxHeader& h, size_t size = sizeof(formats::PcxHeader)) {
  Bytes file(size);
  std::memcpy(file.data(), &h, sizeof h);
  return file;
}

formats::PcxHeader pcx_header(int bits, int planes, int xmin, int ymin, int width, int height) {
  formats::PcxHeader h;
  h.bits_per_pixel = uint8_t(bits);
  h.planes = uint8_t(planes);
  h.xmin.set(uint16_t(xmin)), h.ymin.set(uint16_t(ymin));
  h.xmax.set(uint16_t(xmin + width - 1)), h.ymax.set(uint16_t(ymin + height - 1));
  // Lines are rounded up to whole 16-bit words: 45 pixels of 1 bit give 60 / 16 = 3 words or 6
  // bytes, 45 of 8 bits give 375 / 16 = 23 words or 46 bytes.
  h.bytes_per_line.set(uint16_t((width * bits + 15) / 16 * 2));
  return h;
}

// The reader draws from byte column xmin div (pixels a byte) in the planar, linear and Hercules
// modes, from the top left corner in the CGA's; the area is the picture's pixels of what it draws.
TEST(Recognition, AreaIsWhereTheReaderDrawsInTheModeShown) {
  struct Case {
    const char* what;
    formats::PcxHeader header;
    const char* mode;
    PixelArea area;
  };
  const Case cases[] = {
      {"1 bit at 9,2", pcx_header(1, 1, 9, 2, 45, 20), "17", {8, 2, 45, 20}},
      {"1 bit at 9,2 on the Hercules card", pcx_header(1, 1, 9, 2, 45, 20), "HG", {8, 2, 45, 20}},
      {"1 bit at 9,2 on the CGA", pcx_header(1, 1, 9, 2, 45, 20), "6", {0, 0, 45, 20}},
      {"4 planes at 1,3", pcx_header(1, 4, 1, 3, 61, 33), "18", {0, 3, 61, 33}},
      {"4 planes at 603,0, past the right edge (clipped later)", pcx_header(1, 4, 603, 0, 61, 33), "18", {600, 0, 61, 33}},
      {"8 bits at 3,1", pcx_header(8, 1, 3, 1, 45, 20), "19", {3, 1, 45, 20}},
      {"8 bits below the screen's end", pcx_header(8, 1, 0, 190, 45, 20), "19", {0, 190, 45, 10}},
  };
  for (const Case& c : cases) {
    // 20000 bytes are more than these pictures need, the largest taking 4 planes x 8 bytes x 33
    // lines = 1056, so none is a header without its data.
    const Recognition r = recognise(header_file(c.header, 20000));
    ASSERT_TRUE(r.placed()) << c.what << ": " << r.description;
    // The mode asked for may differ from the recognised one: the same 1-bit header is tried in 17,
    // HG and 6, and its area moves with the mode.
    const std::optional<PixelArea> a = area_in(r, c.mode);
    ASSERT_TRUE(a.has_value()) << c.what;
    EXPECT_EQ(std::tie(a->x, a->y, a->width, a->height), std::tie(c.area.x, c.area.y, c.area.width, c.area.height))
        << c.what << ": " << a->x << "," << a->y << " " << a->width << " x " << a->height;
  }
  const Recognition r = recognise(header_file(pcx_header(1, 1, 9, 2, 45, 20), 20000));
  ASSERT_TRUE(r.area.has_value());
  EXPECT_EQ(r.area->x, area_in(r, r.mode)->x) << "the recognition's own area is that of its mode";
  EXPECT_FALSE(area_in(r, "abc").has_value());
  Bytes pic(formats::kPicHeaderTemplate.begin(), formats::kPicHeaderTemplate.end());
  // 7 bytes of header and the 16384 bytes of a CGA screen.
  pic.resize(7 + 0x4000);
  EXPECT_FALSE(area_in(recognise(pic), "4").has_value()) << "a memory image fills the screen";
}

// A header of one of the formats that no reader takes is named as that format, with what is
// wrong with it, and not placed.
TEST(Recognition, DamagedHeadersAreNamedWithWhatIsWrong) {
  struct Case {
    const char* what;
    Bytes bytes;
    int type;
    const char* description;  // its start, or all of it when it ends in "damaged"
  };
  formats::PcxHeader line = pcx_header(8, 1, 0, 0, 88, 52);
  line.bytes_per_line.set(12);
  formats::PcxHeader bits = pcx_header(3, 1, 0, 0, 88, 52), planes = pcx_header(1, 6, 0, 0, 88, 52);
  formats::PcxHeader corners = pcx_header(8, 1, 0, 0, 88, 52);
  // xmax stays 87, so the left edge now lies to the right of the right one.
  corners.xmin.set(100);
  formats::OgfHeader ogf;
  ogf.bits_per_pixel = 8, ogf.planes = 1;
  ogf.xmax.set(319), ogf.ymax.set(199), ogf.bytes_per_line.set(320);
  ogf.must_be_zero = 1;
  Bytes ogf_file(32 + 1000);
  std::memcpy(ogf_file.data(), &ogf, sizeof ogf);
  // Put back to 0, so that the second file is damaged in its palette length alone: 2000 bytes in a
  // file of 32 + 1000.
  ogf.must_be_zero = 0;
  ogf.palette_length.set(2000);
  Bytes ogf_palette(32 + 1000);
  std::memcpy(ogf_palette.data(), &ogf, sizeof ogf);
  Bytes gx = {formats::kGxGraphicsKind, 0x13, 0};
  gx.resize(500, 0x01);
  Bytes pic(formats::kPicHeaderTemplate.begin(), formats::kPicHeaderTemplate.end());
  pic.resize(5000);
  const Case cases[] = {
      {"PCX lines shorter than its width", header_file(line, 5000), 3,
       "PCX version 5, 88 x 52, 8 bits x 1 plane, but 12 bytes a line: damaged"},
      {"PCX of 3 bits", header_file(bits, 5000), 3,
       "PCX version 5, 88 x 52, 3 bits x 1 plane, but no PCX has 3 bits a pixel: damaged"},
      {"PCX of 6 planes", header_file(planes, 5000), 3,
       "PCX version 5, 88 x 52, 1 bit x 6 planes, but no PCX has more than 4 planes: damaged"},
      {"PCX corners", header_file(corners, 5000), 3,
       "PCX version 5, 8 bits x 1 plane, but its corners 100,0 and 87,51 are the wrong way round: damaged"},
      {"OGF byte 27", ogf_file, 6, "OGF, 320 x 200, 8 bits x 1 plane, but its byte 27 is not 0: damaged"},
      {"OGF palette block", ogf_palette, 6,
       "OGF, 320 x 200, 8 bits x 1 plane, but a palette block of 2000 bytes in a file of 1032: damaged"},
      {"GX stream", gx, 7, "GX screen dump of mode byte 0x13, graphics, but its packed screen goes on beyond"},
      {"IMG planes", {0, 1, 0, 8, 0, 0, 0, 2, 0, 0x55, 0, 0x55, 0x01, 0x40, 0, 2, 0x80, 40}, 2,
       "GEM IMG bit image, header version 1, 320 x 2, but no GEM IMG has 0 planes: damaged"},
      {"PIC length", pic, 1, "PIC memory image, segment B800 of 16384 bytes, but a file of 5000 bytes: damaged"},
  };
  for (const Case& c : cases) {
    const Recognition r = recognise(c.bytes);
    EXPECT_FALSE(r.placed()) << c.what;
    EXPECT_TRUE(r.damaged) << c.what << ": " << r.description;
    EXPECT_EQ(r.damaged_type, c.type) << c.what;
    // For the GX file the table holds just the start of the text, so the closing word is checked
    // on its own below.
    EXPECT_TRUE(r.description.starts_with(c.description)) << c.what << ": " << r.description;
    EXPECT_TRUE(r.description.ends_with(": damaged")) << c.what << ": " << r.description;
  }
}

// A two-colour picture whose header palette gives colours 0 and 1 the same look would show blank in
// a palette mode: the two-colour modes, which load no palette, show it in black and white.
TEST(Recognition, OneBitPcxGoesWhereItsTwoColoursDiffer) {
  struct Case {
    const char* palette;
    std::array<uint8_t, 6> first_two;
    uint8_t rest;
    const char* mode;
  };
  // Colours 0 and 1 alone decide: white in the other entries does not help a picture that uses
  // just two. Red and blue differ, so the last one can go to mode 14, where its palette tells them
  // apart.
  const Case cases[] = {
      {"black and white", {0, 0, 0, 255, 255, 255}, 0, "6"},
      {"both black, the rest white", {0, 0, 0, 0, 0, 0}, 255, "6"},
      {"all zero", {0, 0, 0, 0, 0, 0}, 0, "6"},
      {"blue on red", {170, 0, 0, 0, 0, 170}, 0, "14"},
  };
  for (const Case& c : cases) {
    formats::PcxHeader h;
    h.bits_per_pixel = 1;
    h.planes = 1;
    h.xmax.set(639), h.ymax.set(199);
    h.bytes_per_line.set(80);
    // The fill covers the first two colours as well, so it has to come before the copy.
    std::fill(std::begin(h.palette), std::end(h.palette), c.rest);
    std::copy(c.first_two.begin(), c.first_two.end(), std::begin(h.palette));
    Bytes file(sizeof h);
    std::memcpy(file.data(), &h, sizeof h);
    EXPECT_EQ(recognise(file).mode, c.mode) << c.palette;
  }
}

// The reader takes only uncompressed bit-string lines: a file of other records is still a GEM
// IMG file in its mode, but said to be one the reader cannot unpack.
TEST(Recognition, CompressedImgRecordsAreNamed) {
  // Words with the high byte first: version 1, a header of 8 words, 1 plane, patterns of 2 bytes,
  // and 0x01, 0x40 for the width of 320.
  const Bytes header = {0, 1, 0, 8, 0, 1, 0, 2, 0, 0x55, 0, 0x55, 0x01, 0x40, 0, 2};  // 320 x 2
  Bytes plain = header, solid = header;
  for (int line = 0; line < 2; ++line) {
    // A bit string of 40 bytes is one whole line, 320 / 8.
    plain.insert(plain.end(), {0x80, 40});
    plain.insert(plain.end(), 40, 0xAA);
    solid.insert(solid.end(), {0x00, 0x00, 0xFF, 0x28});  // a vertical replication, then a solid run
  }
  const Recognition p = recognise(plain), s = recognise(solid);
  EXPECT_EQ(p.mode, "6");
  EXPECT_EQ(s.mode, "6");
  EXPECT_EQ(p.confidence, Confidence::Medium);
  EXPECT_EQ(s.confidence, Confidence::Medium) << "the reader unpacks them";
  EXPECT_EQ(p.description.find("compressed"), std::string::npos) << p.description;
  EXPECT_NE(s.description.find("compressed"), std::string::npos) << s.description;
  EXPECT_EQ(s.form, "GEM IMG bit image, 320 x 2, 2 colours, header version 1; compressed records");
}

// The form leaves the description's details out; the header's refusal is the reader's.
TEST(Recognition, FormAndHeaderRefusalAreFields) {
  formats::PcxHeader h;
  h.bits_per_pixel = 8;
  h.planes = 3;
  h.xmax.set(99), h.ymax.set(49);
  h.bytes_per_line.set(100);
  // 0x11 is below 0xC0, so in PCX packing each byte stands for itself, and the 15000 bytes fill 3
  // planes x 100 bytes x 50 lines exactly.
  Bytes file(sizeof h + 3 * 100 * 50, 0x11);
  std::memcpy(file.data(), &h, sizeof h);
  const Recognition r = recognise(file);
  ASSERT_TRUE(r.placed());
  EXPECT_EQ(r.form, "PCX version 5, 100 x 50, 24-bit colour; no mode shows this form as it is");
  EXPECT_EQ(r.header_refusal, formats::HeaderRefusal::None);
  EXPECT_TRUE(r.description.starts_with("PCX version 5, 100 x 50, 24-bit colour (8 bits x 3 planes, 100 bytes a line)"))
      << r.description;

  h.planes = 1;
  h.bytes_per_line.set(6000);  // longer than the readers' line buffer
  // The width grows to match the line, which leaves the line's length as the reason for the
  // refusal.
  h.xmax.set(5999);
  std::memcpy(file.data(), &h, sizeof h);
  EXPECT_EQ(recognise(file).header_refusal, formats::HeaderRefusal::LineTooLong);

  // 256 colours of 3 bytes, with levels that fit the DAC's 6 bits.
  const Bytes palette_alone(768, 0x01);
  EXPECT_EQ(recognise(palette_alone).form, "OVI memory image, 768 bytes, a DAC palette alone");
}

TEST(Recognition, FilesThatCannotBeReadAreUnreadable) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path();
  const Recognition directory = recognise_file(dir);
  EXPECT_TRUE(directory.unreadable);
  EXPECT_EQ(directory.description, "a directory");
  const Recognition missing = recognise_file(dir / "mavrok-no-such-file-here");
  EXPECT_TRUE(missing.unreadable);
  EXPECT_TRUE(missing.description.starts_with("cannot be read: ")) << missing.description;
  EXPECT_FALSE(recognise(Bytes{}).unreadable) << "an empty file is read";
}

TEST(Recognition, FilesThatAreNoPictureAreNotPlaced) {
  std::mt19937 random(5);
  Bytes noise(10000);
  for (uint8_t& b : noise) b = uint8_t(random());
  Bytes noise_fd = noise, noise_fa = noise, noise_0a = noise;
  // Random bytes of the sizes of headerless memory images: a text screen, a CGA screen, EGA planes.
  const Bytes noise_text(noise.begin(), noise.begin() + 4000);
  // 4000 bytes are 80 x 25 cells of two bytes, 16384 the memory of a CGA, and 28000 one plane of
  // 640 x 350 at 8 pixels a byte. A fitting size must not be enough to place a file that has no
  // header.
  Bytes noise_cga(16384), noise_planes(4 * 28000);
  for (uint8_t& b : noise_cga) b = uint8_t(random());
  for (uint8_t& b : noise_planes) b = uint8_t(random());
  // Just the first byte is changed. 0x0A is how a PCX begins, and that alone must not make the
  // noise a picture.
  noise_fd[0] = 0xFD, noise_fa[0] = 0xFA, noise_0a[0] = 0x0A;
  const std::string text = "Ein Text, kein Bild.\nZweite Zeile.\n";
  struct Case {
    const char* name;
    Bytes bytes;
    const char* looks_like;
  };
  // The expected text need only occur somewhere in the description. Sizes are read in each
  // format's own byte order: 0, 0, 0, 9 in the PNG has the high byte first, 3, 0 in the GIF the
  // low one. The PNG of 12 bytes ends before its size, which is then given as 0 x 0.
  const std::vector<Case> cases = {
      {"empty", {}, "empty"},
      {"text", Bytes(text.begin(), text.end()), "text"},
      {"PNG",
       {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 0, 9, 0, 0, 0, 4},
       "PNG image, 9 x 4"},
      {"GIF", {'G', 'I', 'F', '8', '9', 'a', 3, 0, 2, 0}, "GIF image, 3 x 2"},
      {"JPEG", {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F'}, "JPEG"},
      {"PNG cut before its size", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13}, "PNG image, 0 x 0"},
      {"TIFF", {'M', 'M', 0, '*', 0, 0, 0, 8, 0, 0}, "TIFF image"},
      {"BMP", {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 40, 0, 0, 0, 5, 0, 0, 0, 3, 0, 0, 0}, "BMP image"},
      {"random", noise, "unknown"},
      {"random from FD", noise_fd, "unknown"},
      {"random from FA", noise_fa, "unknown"},
      {"random from 0A", noise_0a, "unknown"},
      {"random of a text screen's size", noise_text, "unknown"},
      {"random of a CGA screen's size", noise_cga, "unknown"},
      {"random of four EGA planes' size", noise_planes, "unknown"},
  };
  for (const Case& c : cases) {
    const Recognition r = recognise(c.bytes);
    EXPECT_FALSE(r.placed()) << c.name << ": " << r.description;
    EXPECT_EQ(r.form, "") << c.name;
    EXPECT_NE(r.description.find(c.looks_like), std::string::npos) << c.name << ": " << r.description;
  }
}

TEST(Recognition, TextOfAScreenImageSizeIsStillText) {
  // 50 lines of 79 letters and a newline make 4000 bytes, the size of an 80 x 25 text screen, so
  // the contents have to decide.
  Bytes text(4000, 'a');
  for (size_t i = 79; i < text.size(); i += 80) text[i] = '\n';
  EXPECT_FALSE(recognise(text).placed());
}

// Mode words are decimal numbers, with HG for 0x07, the Hercules graphics; hg is taken for the
// same mode, while a number written in hex is refused.
TEST(Recognition, ModeWords) {
  EXPECT_EQ(mode_word(0x13), "19");
  EXPECT_EQ(mode_word(0x101), "257");
  EXPECT_EQ(mode_word(0x07), "HG");
  EXPECT_EQ(mode_number("hg"), 0x07);
  EXPECT_EQ(mode_number("18"), 0x12);
  EXPECT_EQ(mode_number("0x12"), std::nullopt);
  Recognition r;
  r.showing_whole = {"HG"};
  EXPECT_TRUE(shows_whole(r, "hg"));
  EXPECT_FALSE(shows_whole(r, "18"));
}

}  // namespace
}  // namespace host
