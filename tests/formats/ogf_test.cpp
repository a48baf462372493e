/*
 * Tests the OGF picture format from its run code up to whole files. The first tests drive the line
 * encoder and decoder on bare byte vectors; the later ones run SAVEOGF and RESTOGF on the emulated
 * machine and compare files, screen lines and palette. A file is put together as a 32-byte header,
 * the encoded lines, then an optional palette block. Expected files come from the builders below,
 * so the loader can be tried on headers and lengths the writer would not produce. A mode has to be
 * set before either call, since the tests expect the palette to follow it.
 */
#include "formats/ogf.h"

#include <gtest/gtest.h>

#include <cstring>

#include "formats/picture_fixture.h"

namespace formats {
namespace {

using testing::Bytes;
using testing::concat;
using testing::get16;
using testing::PictureTest;
using testing::repeat;

// The line starts at the full n bytes and is then cut to the count the decoder returns, so input
// that runs out shows up as a shorter vector.
Bytes decode(const Bytes& encoded, size_t n) {
  ByteSource in(encoded);
  Bytes line(n);
  line.resize(decode_ogf_line(in, line));
  return line;
}

// The buffer holds the worst case: a lone 0xFF costs three bytes and another lone byte one, so an
// odd unit that starts and ends with 0xFF takes 2 x U + 1.
Bytes encode(const Bytes& unit) {
  Bytes out(2 * unit.size() + 1);
  out.resize(encode_ogf_line(unit, out));
  return out;
}

TEST(OgfRunCode, EncodesAsTheWriterMust) {
  // 0xFF introduces a run, so even a single one must be written as a run of 1; the zeros between
  // stay literal and 320 bytes become 640.
  EXPECT_EQ(encode(repeat({0xFF, 0x00}, 160)), repeat({0xFF, 0x01, 0xFF, 0x00}, 160));
  // A count is one byte, so 320 splits into runs of 255 and 65 (0x41).
  EXPECT_EQ(encode(Bytes(320, 0x07)), (Bytes{0xFF, 0xFF, 0x07, 0xFF, 0x41, 0x07}));
  EXPECT_EQ(encode({0xFF, 0xFF, 0xFE, 0xC5}), (Bytes{0xFF, 0x02, 0xFF, 0xFE, 0xC5}));
  EXPECT_EQ(encode(Bytes{0xFF}).size(), 3u) << "the worst case is 2 x U + 1";
}

TEST(OgfRunCode, DecodesRunsAndLiterals) {
  EXPECT_EQ(decode({0xFF, 0x00, 0x05}, 6), Bytes(6, 5)) << "a count of 0 fills the line";
  // The run asks for nine 7s but only three places are left; the trailing 0x02 is not decoded into
  // this line.
  EXPECT_EQ(decode({0x01, 0xFF, 0x09, 0x07, 0x02}, 4), (Bytes{1, 7, 7, 7})) << "cut at the line end";
  EXPECT_EQ(decode({0xC5, 0xFF, 0x01, 0xFF}, 2), (Bytes{0xC5, 0xFF}));
  EXPECT_EQ(decode({0x01, 0xFF, 0x03}, 4), (Bytes{0x01})) << "the input ends inside a run";
  std::mt19937 random(11);
  for (int round = 0; round < 200; ++round) {
    Bytes unit(1 + random() % 700);
    // Two thirds of the draws are half 0xFF, half random; the rest repeat the byte before, which
    // makes runs. The fixed seed keeps a failure repeatable.
    for (size_t i = 0; i < unit.size(); ++i)
      unit[i] = random() % 3 ? uint8_t(random() % 2 ? 0xFF : random()) : (i ? unit[i - 1] : 0);
    ASSERT_EQ(decode(encode(unit), unit.size()), unit);
  }
}

// Sizes go in as counts, but xmax and ymax hold the last coordinate, 319 for a width of 320.
// Fields not set here, the signature among them, keep the defaults of OgfHeader.
Bytes ogf_header(uint16_t mode, uint8_t bits, uint8_t planes, uint16_t plane_bytes, uint16_t width, uint16_t height,
                 uint8_t kind, uint16_t length) {
  OgfHeader h;
  h.xmax.set(uint16_t(width - 1));
  h.ymax.set(uint16_t(height - 1));
  h.screen_width.set(width);
  h.screen_height.set(height);
  h.mode.set(mode);
  h.planes = planes;
  h.bits_per_pixel = bits;
  h.bytes_per_line.set(plane_bytes);
  h.palette_kind = kind;
  h.palette_length.set(length);
  Bytes b(sizeof h);
  std::memcpy(b.data(), &h, sizeof h);
  return b;
}

// Values stay below 0xFE, so no byte is the run marker and the data is its own encoding. Each line
// starts 5 higher than the one before, so a shifted line is noticed.
Bytes literal_lines(size_t n, size_t lines) {
  Bytes out;
  for (size_t y = 0; y < lines; ++y)
    for (size_t x = 0; x < n; ++x) out.push_back(uint8_t((x + 5 * y) % 0xFE));
  return out;
}

class OgfTest : public PictureTest {};

TEST_F(OgfTest, WritesTheHeadersOfMode13And12) {
  set_mode(0x13);
  ASSERT_TRUE(call(SAVEOGF, "B13.OGF"));
  const Bytes b13 = read_file("B13.OGF");
  EXPECT_EQ(Bytes(b13.begin(), b13.begin() + 32), ogf_header(0x13, 8, 1, 320, 320, 200, 1, 768));
  EXPECT_EQ(Bytes(b13.end() - 768, b13.end()), dac()) << "DAC levels as read, no marker";
  // An all-black 0x13 line is FF FF 00 FF 41 00.
  EXPECT_EQ(b13.size(), 32 + 200 * 6 + 768u);

  set_mode(0x12);
  ASSERT_TRUE(call(SAVEOGF, "B12.OGF"));
  const Bytes b12 = read_file("B12.OGF");
  const Bytes want = ogf_header(0x12, 1, 4, 80, 640, 480, 1, 48);
  EXPECT_EQ(Bytes(b12.begin(), b12.begin() + 32), want);
  EXPECT_EQ(b12[21], 80) << "B at its odd position";
  EXPECT_EQ(get16(b12, 24), 48);
  EXPECT_EQ(b12[0], 'V');
  EXPECT_EQ(b12[3], 1);
  EXPECT_EQ(b12[19], 1);
  const Bytes tail(b12.end() - 48, b12.end());
  // Offset 18 is register 6 (6 x 3): brown, then light grey, with the EGA's 2-bit levels spread to
  // 0x55 and 0xAA.
  EXPECT_EQ(Bytes(tail.begin() + 18, tail.begin() + 24), (Bytes{0xAA, 0x55, 0x00, 0xAA, 0xAA, 0xAA}));
}

TEST_F(OgfTest, ScreenLinesEncodedByteForByte) {
  set_mode(0x13);
  put_line(0, repeat({0xFF, 0x00}, 160));
  put_line(1, Bytes(320, 0x07));
  ASSERT_TRUE(call(SAVEOGF, "ZEILEN.OGF"));
  const Bytes file = read_file("ZEILEN.OGF");
  const Bytes line0 = repeat({0xFF, 0x01, 0xFF, 0x00}, 160);
  const Bytes line1{0xFF, 0xFF, 0x07, 0xFF, 0x41, 0x07};
  const Bytes black{0xFF, 0xFF, 0x00, 0xFF, 0x41, 0x00};
  // The slice takes in a third, black line to show that each line's code starts afresh.
  EXPECT_EQ(testing::slice(file, 32, 640 + 6 + 6), concat(concat(line0, line1), black));
  EXPECT_EQ(file.size(), 32 + 640 + 6 + 198 * 6 + 768u);
}

TEST_F(OgfTest, PaletteBlocksOfTheOtherModes) {
  boot(platform::Profile::Cga);
  set_mode(0x04);
  // The BIOS keeps its copy of the CGA colour select at 0040:0066; a value no mode set leaves
  // there proves the saver reads it.
  pc().memory().write8(0x40, 0x66, 0x2B);
  ASSERT_TRUE(call(SAVEOGF, "CGA4.OGF"));
  const Bytes cga4 = read_file("CGA4.OGF");
  EXPECT_EQ(cga4[23], 1);
  EXPECT_EQ(get16(cga4, 24), 1);
  EXPECT_EQ(cga4.back(), 0x2B);
  set_mode(0x06);
  ASSERT_TRUE(call(SAVEOGF, "CGA6.OGF"));
  const Bytes cga6 = read_file("CGA6.OGF");
  EXPECT_EQ(cga6[23], 0);
  EXPECT_EQ(get16(cga6, 24), 0);
  set_mode(0x03);
  // A text mode counts as success, though no picture data is written.
  EXPECT_TRUE(call(SAVEOGF, "TEXT.OGF"));
  EXPECT_TRUE(read_file("TEXT.OGF").empty());
}

TEST_F(OgfTest, RefusesWrongSignaturesAndByte27) {
  set_mode(0x13);
  const Bytes good =
      concat(concat(ogf_header(0x13, 8, 1, 320, 320, 200, 1, 768), literal_lines(320, 200)), Bytes(768, 9));
  struct Case {
    const char* what;
    size_t at;
    uint8_t value;
  } cases[] = {{"third byte 0x4A", 2, 0x4A}, {"byte 27 is 1", 27, 1}, {"5 planes", 18, 5}, {"9 bits", 20, 9}};
  const Bytes before = dac();
  for (const Case& c : cases) {
    Bytes file = good;
    file[c.at] = c.value;
    write_file("BAD.OGF", file);
    EXPECT_FALSE(call(RESTOGF, "BAD.OGF")) << c.what;
    EXPECT_EQ(screen_line(0), Bytes(320, 0)) << c.what;
    EXPECT_EQ(dac(), before) << c.what;
    EXPECT_EQ(pc().dos().open_files(), 0) << c.what;
  }
  // One byte short of a full header.
  write_file("KURZ.OGF", Bytes(good.begin(), good.begin() + 31));
  EXPECT_FALSE(call(RESTOGF, "KURZ.OGF"));
  // The unaltered file must load, which ties the refusals above to the changed byte alone.
  write_file("GUT.OGF", good);
  EXPECT_TRUE(call(RESTOGF, "GUT.OGF"));
  EXPECT_EQ(screen_line(7), testing::slice(literal_lines(320, 8), 7 * 320, 320));
  EXPECT_EQ(dac(), Bytes(768, 9)) << "levels loaded as they stand";
}

TEST_F(OgfTest, CgaColourSelectFromTheBlock) {
  boot(platform::Profile::Cga);
  set_mode(0x04);
  write_file("C4.OGF", concat(concat(ogf_header(0x04, 2, 1, 80, 320, 200, 1, 1), literal_lines(80, 200)), {0x25}));
  ASSERT_TRUE(call(RESTOGF, "C4.OGF"));
  EXPECT_EQ(pc().memory().read8(0x40, 0x66), 0x25);
  // L = 0 (mode 6 as written here): the colour select stays as it was.
  set_mode(0x06);
  write_file("C6.OGF", concat(ogf_header(0x06, 1, 1, 80, 640, 200, 0, 0), literal_lines(80, 200)));
  ASSERT_TRUE(call(RESTOGF, "C6.OGF"));
  EXPECT_EQ(pc().memory().read8(0x40, 0x66), 0x3F);
}

TEST_F(OgfTest, PaletteLengthsThatDoNotFitTheMode) {
  set_mode(0x13);
  const Bytes lines = literal_lines(320, 200);
  {
    // Longer than the line buffer: the first 768 of the block's bytes are used, nothing beyond it.
    Bytes block(20000, 0x3F);
    for (size_t i = 0; i < 768; ++i) block[i] = uint8_t(i % 64);
    write_file("LANG.OGF", concat(concat(ogf_header(0x13, 8, 1, 320, 320, 200, 1, 20000), lines), block));
    ASSERT_TRUE(call(RESTOGF, "LANG.OGF"));
    const Bytes levels = dac();
    for (size_t i = 0; i < 768; ++i) ASSERT_EQ(levels[i], i % 64) << i;
    EXPECT_EQ(screen_line(3)[4], lines[3 * 320 + 4]) << "the lines from offset 32";
  }
  {
    // Shorter than 768: the whole triples it holds load, the other registers stay.
    set_mode(0x13);
    const Bytes before = dac();
    // 31 bytes are ten triples and one byte over; that last byte must not reach register 10.
    write_file("KURZ.OGF", concat(concat(ogf_header(0x13, 8, 1, 320, 320, 200, 1, 31), lines), Bytes(31, 0x21)));
    ASSERT_TRUE(call(RESTOGF, "KURZ.OGF"));
    const Bytes levels = dac();
    EXPECT_EQ(Bytes(levels.begin(), levels.begin() + 30), Bytes(30, 0x21));
    EXPECT_EQ(Bytes(levels.begin() + 30, levels.end()), Bytes(before.begin() + 30, before.end()));
  }
  {
    // A 16-colour block of 7 bytes: registers 0 and 1 load, the rest stay.
    set_mode(0x12);
    const auto before = palette_registers();
    write_file("EGA.OGF", concat(concat(ogf_header(0x12, 1, 4, 80, 640, 480, 1, 7), literal_lines(320, 480)),
                                 {0xFF, 0xFF, 0xFF, 0x55, 0x00, 0xAA, 0x00}));
    ASSERT_TRUE(call(RESTOGF, "EGA.OGF"));
    const auto after = palette_registers();
    EXPECT_EQ(after[0], 0x3F);
    // 0x55, 0x00, 0xAA become the 2-bit levels 1, 0, 2; the seventh byte is no whole triple and is
    // dropped.
    EXPECT_EQ(after[1], display::ega_register_value(1, 0, 2));
    EXPECT_EQ(std::vector(after.begin() + 2, after.end()), std::vector(before.begin() + 2, before.end()));
  }
  {
    // Longer than the file: nothing loads, the picture is shown.
    set_mode(0x13);
    const Bytes before = dac();
    // The header claims 65535 palette bytes, but the whole file has only 32 + 64000.
    write_file("LUEGE.OGF", concat(ogf_header(0x13, 8, 1, 320, 320, 200, 1, 65535), lines));
    ASSERT_TRUE(call(RESTOGF, "LUEGE.OGF"));
    EXPECT_EQ(dac(), before);
    EXPECT_EQ(screen_line(199), Bytes(lines.end() - 320, lines.end()));
  }
}

TEST_F(OgfTest, GreyKindInThePlanarAnd256ColourModes) {
  for (uint16_t mode : {0x12, 0x13}) {
    set_mode(mode);
    const bool planar = mode == 0x12;
    // Kind 0 with length 0 carries no palette, so the loader must supply greys itself. A line is
    // 320 bytes in both modes (4 x 80 or 1 x 320), and ten lines are enough for the call to
    // succeed.
    write_file("GRAU.OGF",
               concat(planar ? ogf_header(0x12, 1, 4, 80, 640, 480, 0, 0) : ogf_header(0x13, 8, 1, 320, 320, 200, 0, 0),
                      literal_lines(320, 10)));
    ASSERT_TRUE(call(RESTOGF, "GRAU.OGF"));
    const Bytes levels = dac();
    for (size_t i = 0; i < 256; ++i)
      ASSERT_TRUE(levels[3 * i] == levels[3 * i + 1] && levels[3 * i + 1] == levels[3 * i + 2]) << mode << " " << i;
  }
}

}  // namespace
}  // namespace formats
