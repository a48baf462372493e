/*
 * Checks the PCX run-code functions on plain byte vectors first, then drives RESTPCX and SAVEPCX
 * on an emulated PC and compares screen bytes, palette state and files with values worked out
 * here. The reader tests boot an adapter where needed, set a mode, write a file built from
 * PcxPicture::header() and generated lines, call the routine, and then look at the screen. The
 * mode has to be set before the call, because the routines work on the current screen. The writer
 * tests go the other way: they fill the screen, save it, and decode the file with decode_pcx_line,
 * so they rest on the decoder tests at the top.
 */
#include "formats/pcx.h"

#include <gtest/gtest.h>

#include <cstring>

#include "formats/ogf.h"
#include "formats/picture_fixture.h"
#include "formats/picture_pipeline.h"

namespace formats {
namespace {

using platform::Profile;
using testing::Bytes;
using testing::concat;
using testing::PictureTest;
using testing::repeat;
using testing::slice;

// ---- The run code as pure functions ----------------------------------------------------------

Bytes decode(const Bytes& encoded, size_t n, size_t* consumed = nullptr) {
  ByteSource in(encoded);
  // The filler 0xEE would show up if the decoder counted a byte as written that it had not set.
  // Cutting the vector to the returned count makes a short decode compare unequal by length.
  Bytes line(n, 0xEE);
  line.resize(decode_pcx_line(in, line));
  // The source holds the whole input in one buffer, so what is no longer available is exactly what
  // the line used up. With a refill function this subtraction would not work.
  if (consumed) *consumed = encoded.size() - in.available().size();
  return line;
}

Bytes encode(const Bytes& unit) {
  // Two output bytes per input byte cover the worst case, in which each byte is stored as a run of
  // one.
  Bytes out(2 * unit.size());
  out.resize(encode_pcx_line(unit, out));
  return out;
}

TEST(PcxRunCode, DecodesRunsAndLiterals) {
  struct Case {
    const char* what;
    Bytes encoded;
    size_t n;
    Bytes line;
    size_t consumed;
  } cases[] = {
      {"literals stand for themselves", {0x01, 0x7F, 0xBF}, 3, {0x01, 0x7F, 0xBF}, 3},
      {"a count of 0 fills the rest of the line", {0xC0, 0x05, 0x09}, 4, {5, 5, 5, 5}, 2},
      {"a run longer than the rest is cut", {0x01, 0xC5, 0x07, 0x02}, 4, {1, 7, 7, 7}, 3},
      {"C1 carries a single high byte", {0xC1, 0xC5, 0xC1, 0xFF}, 2, {0xC5, 0xFF}, 4},
      {"the input ends inside a run", {0x01, 0xC3}, 4, {0x01}, 2},
      {"the input ends before the line does", {0x01, 0xC2, 0x03}, 5, {1, 3, 3}, 3},
  };
  // The consumed count matters as much as the bytes, since the next line starts there. For C0 05
  // 09 with n = 4 the fill takes two bytes and leaves 09 for the next line; for 01 C5 07 02 only
  // three of the five sevens fit, the other two are dropped, and 02 stays unread.
  for (const Case& c : cases) {
    size_t consumed = 0;
    EXPECT_EQ(decode(c.encoded, c.n, &consumed), c.line) << c.what;
    EXPECT_EQ(consumed, c.consumed) << c.what;
  }
}

TEST(PcxRunCode, DecodesAcrossBufferRefills) {
  // Split after the run byte, after its value and inside a literal stretch.
  const std::vector<Bytes> pieces = {{0x01, 0xC4}, {0x09}, {0x02, 0x03}, {0xC0}, {0x06}};
  size_t next = 0;
  // The lambda shares `next` by reference with the first argument, so refills go on from piece 1.
  // An empty span tells the source that the input has ended.
  ByteSource in(pieces[next++], [&]() -> std::span<const uint8_t> {
    if (next == pieces.size()) return {};
    return pieces[next++];
  });
  Bytes line(10);
  ASSERT_EQ(decode_pcx_line(in, line), 10u);
  // One literal, four nines, two literals make 7 bytes; the C0 run then fills the remaining 3 with
  // 06.
  EXPECT_EQ(line, (Bytes{1, 9, 9, 9, 9, 2, 3, 6, 6, 6}));
}

TEST(PcxRunCode, EncodesAsTheWriterMust) {
  // A lone 0x01 stays a literal, while the lone 0xC5 needs C1 in front, or a reader would take it
  // for a run of five.
  EXPECT_EQ(encode({0x01, 0x02, 0x02, 0x80, 0x80, 0x80, 0xC5}), (Bytes{0x01, 0xC2, 0x02, 0xC3, 0x80, 0xC1, 0xC5}));
  // A run holds at most 63 bytes, the six low bits of the run byte: 320 = 5 * 63 + 5 gives five
  // times FF 00 and then C5 00. Likewise 100 = 63 + 37 gives FF and E5 (0xC0 + 37).
  EXPECT_EQ(encode(Bytes(320, 0)), concat(repeat({0xFF, 0x00}, 5), {0xC5, 0x00}));
  EXPECT_EQ(encode(Bytes(100, 0x42)), (Bytes{0xFF, 0x42, 0xE5, 0x42}));
  // The worst case: alternating high bytes, twice the unit.
  EXPECT_EQ(encode(repeat({0x80, 0x81}, 160)).size(), 640u);
  // The two literals would fit in three bytes, yet 0 is expected: the room asked for is the worst
  // case, 2 * 2 = 4 bytes, whatever the content.
  Bytes too_small(3);
  EXPECT_EQ(encode_pcx_line(Bytes{1, 2}, too_small), 0u);
}

TEST(PcxRunCode, RoundTripsRandomUnits) {
  // The fixed seed repeats the same units on every run, so a failure can be reproduced. The piece
  // sizes further down draw from the same generator, so the number of refills also shapes the
  // later units.
  std::mt19937 random(7);
  for (int round = 0; round < 300; ++round) {
    Bytes unit(1 + random() % 400);
    // About one byte in three copies its predecessor, which mixes short runs into the noise. The
    // first byte has no predecessor and becomes 0 instead.
    for (size_t i = 0; i < unit.size(); ++i) unit[i] = random() % 3 ? uint8_t(random()) : (i ? unit[i - 1] : 0);
    const Bytes encoded = encode(unit);
    ASSERT_EQ(decode(encoded, unit.size()), unit);
    // The same bytes in pieces of 1 to 20, as buffer refills hand them over.
    size_t at = 0;
    const auto piece = [&]() -> std::span<const uint8_t> {
      // Once `at` reaches the end, the size is 0 and the empty span ends the input.
      const size_t size = std::min<size_t>(1 + random() % 20, encoded.size() - at);
      at += size;
      return std::span(encoded).subspan(at - size, size);
    };
    ByteSource in(piece(), piece);
    Bytes line(unit.size());
    ASSERT_EQ(decode_pcx_line(in, line), unit.size());
    ASSERT_EQ(line, unit);
  }
}

// The byte rule itself, one byte at a time: what the fast decoder must agree with on any stream.
Bytes reference_decode(const Bytes& encoded, size_t& at, size_t n) {
  // `at` is the caller's position in the stream and moves on from line to line, so repeated calls
  // decode successive lines. The result is shorter than n only when the stream runs out.
  Bytes line;
  while (line.size() < n && at < encoded.size()) {
    const uint8_t b = encoded[at++];
    if ((b & 0xC0) != 0xC0) {
      line.push_back(b);
      continue;
    }
    // A run byte without its value yields nothing, though it counts as consumed.
    if (at == encoded.size()) break;
    const uint8_t v = encoded[at++];
    // The count never passes the end of the line, and the surplus is lost rather than carried
    // over. With n = 10 and 7 bytes there, C5 gives 3 bytes, and so does C0.
    const size_t count = (b & 0x3F) == 0 ? n - line.size() : std::min<size_t>(b & 0x3F, n - line.size());
    line.insert(line.end(), count, v);
  }
  return line;
}

TEST(PcxRunCode, AnyStreamDecodesAsTheByteRuleSays) {
  // Streams thick with bytes from 0xC0 up, C1 above all, so that runs of one, other runs and
  // values from 0xC0 up meet in every position of the decoder's 8-byte windows and at line ends.
  std::mt19937 random(99);
  for (int round = 0; round < 300; ++round) {
    Bytes encoded(1 + random() % 3000);
    for (uint8_t& b : encoded) {
      const unsigned pick = random() % 8;
      // Three picks in eight give C1, two give some byte from C0 to FF, and the other three give a
      // byte of any value.
      b = pick < 3 ? 0xC1 : pick < 5 ? uint8_t(0xC0 | random() % 64) : uint8_t(random());
    }
    const size_t n = 1 + random() % 700;
    size_t at = 0, fed = 0;
    // The source starts empty, so even the first byte comes through the refill, in pieces of 1 to
    // 200 bytes that have no relation to the line length.
    ByteSource in(std::span<const uint8_t>(), [&]() -> std::span<const uint8_t> {
      const size_t size = std::min<size_t>(1 + random() % 200, encoded.size() - fed);
      fed += size;
      return std::span(encoded).subspan(fed - size, size);
    });
    // One source serves all lines of a round, so anything the decoder leaves in the wrong place
    // shows up in the next line. The loop ends because each full line takes at least one byte and
    // a finished stream gives an empty line, which is shorter than n.
    for (int line_number = 0;; ++line_number) {
      const Bytes want = reference_decode(encoded, at, n);
      Bytes line(n);
      line.resize(decode_pcx_line(in, line));
      ASSERT_EQ(line, want) << "round " << round << ", line " << line_number;
      if (want.size() < n) break;
    }
  }
}

// ---- RESTPCX ---------------------------------------------------------------------------------

struct PcxPicture {
  // The tests fill this struct by position, so the order of the members must stay: bits, planes,
  // bytes per plane line, the four corners, version, palette info, palette. The defaults describe
  // a 320x200 picture with one byte a pixel, as mode 0x13 shows it. Corners are inclusive, hence
  // 319 and 199.
  uint8_t bits_per_pixel = 8;
  uint8_t planes = 1;
  uint16_t plane_bytes = 320;
  uint16_t xmin = 0, ymin = 0, xmax = 319, ymax = 199;
  uint8_t version = 5;
  uint16_t palette_info = 1;
  std::array<uint8_t, 48> palette{};

  Bytes header() const {
    // Fields not set below keep what PcxHeader gives them by default. The tests count on the first
    // byte being a valid one and overwrite it where they want a refusal.
    PcxHeader h;
    h.version = version;
    h.bits_per_pixel = bits_per_pixel;
    h.xmin.set(xmin);
    h.ymin.set(ymin);
    h.xmax.set(xmax);
    h.ymax.set(ymax);
    h.palette = palette;
    h.planes = planes;
    h.bytes_per_line.set(plane_bytes);
    h.palette_info.set(palette_info);
    // The struct is copied as it lies in memory, so its layout is the file layout; picture data is
    // expected right after it, at offset 128.
    Bytes b(sizeof h);
    std::memcpy(b.data(), &h, sizeof h);
    return b;
  }
};

// Byte x of picture line y: below 0xC0, so the stored line is the decoded line itself.
uint8_t pixel(size_t x, size_t y) { return uint8_t((x + 3 * y) % 0xBF + 1); }

Bytes literal_lines(size_t n, size_t lines) {
  // The values run from 1 to 0xBF. Since 0 never occurs, a picture byte can't be mistaken for the
  // blank screen, and the factor 3 on y makes neighbouring lines differ, so a line shown in the
  // wrong place is noticed.
  Bytes out;
  for (size_t y = 0; y < lines; ++y)
    for (size_t x = 0; x < n; ++x) out.push_back(pixel(x, y));
  return out;
}

// The 769-byte block: marker and 256 triples of 8-bit levels, distinct per component.
Bytes palette_block(uint8_t marker = 0x0C) {
  Bytes block{marker};
  // The cast wraps the values at 256: the first triple is 3, 8, 13, and i = 51 gives 258, stored
  // as 2.
  for (size_t i = 0; i < 768; ++i) block.push_back(uint8_t(i * 5 + 3));
  return block;
}
Bytes block_levels() {
  Bytes levels;
  // The DAC holds 6-bit levels, so the file's 8-bit ones lose their two low bits: 3, 8, 13 become
  // 0, 2, 3. The cast has to come before the shift, or i = 51 would give 64 instead of 0.
  for (size_t i = 0; i < 768; ++i) levels.push_back(uint8_t(i * 5 + 3) >> 2);
  return levels;
}

class PcxReader : public PictureTest {};

// A line as the writer encodes it.
Bytes encoded(const Bytes& unit) {
  Bytes out(2 * unit.size());
  out.resize(encode_pcx_line(unit, out));
  return out;
}

TEST_F(PcxReader, Shows256ColoursWithThePaletteBlockInMode13) {
  set_mode(0x13);
  write_file("BILD.PCX", concat(concat(PcxPicture{}.header(), literal_lines(320, 200)), palette_block()));
  ASSERT_TRUE(call(RESTPCX, "BILD.PCX"));
  const Bytes lines = literal_lines(320, 200);
  for (int32_t y : {0, 1, 99, 199}) EXPECT_EQ(screen_line(y), slice(lines, size_t(y) * 320, 320)) << "line " << y;
  EXPECT_EQ(dac(), block_levels());
}

TEST_F(PcxReader, ShowsTheSamePictureTopLeftInVesa101) {
  set_mode(0x101);
  write_file("BILD.PCX", concat(concat(PcxPicture{}.header(), literal_lines(320, 200)), palette_block()));
  ASSERT_TRUE(call(RESTPCX, "BILD.PCX"));
  for (int32_t y : {0, 102, 103, 199}) {
    const Bytes line = screen_line(y);
    for (size_t x = 0; x < 320; ++x) ASSERT_EQ(line[x], pixel(x, y)) << x << "," << y;
    EXPECT_EQ(Bytes(line.begin() + 320, line.end()), Bytes(320, 0)) << "right of the picture, line " << y;
  }
  EXPECT_EQ(screen_line(200), Bytes(640, 0));
  EXPECT_EQ(screen_line(479), Bytes(640, 0));
  EXPECT_EQ(dac(), block_levels());
}

TEST_F(PcxReader, Clips640x480ToMode13) {
  set_mode(0x13);
  PcxPicture big{8, 1, 640, 0, 0, 639, 479};
  write_file("GROSS.PCX", concat(concat(big.header(), literal_lines(640, 480)), palette_block()));
  ASSERT_TRUE(call(RESTPCX, "GROSS.PCX"));
  for (int32_t y : {0, 150, 199}) {
    const Bytes line = screen_line(y);
    for (size_t x = 0; x < 320; ++x) ASSERT_EQ(line[x], pixel(x, y)) << x << "," << y;
  }
}

TEST_F(PcxReader, KeepsThePicturesOwnPositionInMode12) {
  set_mode(0x12);
  // 1 bit per pixel, 4 planes of 10 bytes, 80 pixels wide, 20 lines, from pixel 16 of line 100.
  PcxPicture small{1, 4, 10, 16, 100, 16 + 79, 119, 3};
  write_file("KLEIN.PCX", concat(small.header(), literal_lines(40, 20)));
  ASSERT_TRUE(call(RESTPCX, "KLEIN.PCX"));
  EXPECT_EQ(screen_line(99), Bytes(320, 0));
  const Bytes line = screen_line(100);
  for (size_t plane = 0; plane < 4; ++plane) {
    // A screen line comes as four planes of 80 bytes one after the other. Pixel 16 is byte 2 of a
    // plane line, so the ten picture bytes lie at 2 to 11, and 1 and 12 must stay blank.
    const Bytes got(line.begin() + ptrdiff_t(plane * 80 + 2), line.begin() + ptrdiff_t(plane * 80 + 12));
    Bytes want;
    // The file keeps the planes of a line side by side too, but at the picture's own 10 bytes
    // each, so plane p starts at byte 10 * p of the 40.
    for (size_t x = 0; x < 10; ++x) want.push_back(pixel(plane * 10 + x, 0));
    EXPECT_EQ(got, want) << "plane " << plane;
    EXPECT_EQ(line[plane * 80 + 1], 0) << "left of the picture";
    EXPECT_EQ(line[plane * 80 + 12], 0) << "right of the picture";
  }
  EXPECT_EQ(screen_line(120), Bytes(320, 0));
}

TEST_F(PcxReader, PaletteStepsOfThePlanarModes) {
  // A header palette whose levels differ from the BIOS defaults: entry i gets level i mod 4.
  std::array<uint8_t, 48> palette{};
  // i / 3 is the entry, so its three components are equal: entries 0 to 3 get 0x00, 0x55, 0xAA and
  // 0xFF, and the pattern repeats.
  for (size_t i = 0; i < 48; ++i) palette[i] = uint8_t((i / 3 % 4) * 0x55);
  struct Case {
    const char* what;
    uint8_t version;
    uint16_t palette_info;
    bool loaded, grey;
  } cases[] = {
      {"version 5 loads the header palette", 5, 1, true, false},     {"version 2 loads it", 2, 1, true, false},
      {"version 3 keeps the adapter's palette", 3, 1, false, false}, {"version 0 keeps it", 0, 1, false, false},
      {"palette info 2 turns grey only", 5, 2, false, true},
  };
  for (const Case& c : cases) {
    // Setting the mode again brings back the default palette, so no case sees what the one before
    // it loaded. The defaults are therefore read after this call and before the picture is shown.
    set_mode(0x12);
    const auto defaults = palette_registers();
    const Bytes dac_before = dac();
    PcxPicture picture{1, 4, 80, 0, 0, 639, 0, c.version, c.palette_info, palette};
    write_file("P.PCX", concat(picture.header(), literal_lines(320, 1)));
    ASSERT_TRUE(call(RESTPCX, "P.PCX")) << c.what;
    const auto registers = palette_registers();
    if (c.loaded) {
      for (uint8_t i = 0; i < 16; ++i) {
        const uint8_t level = i % 4;
        // The 8-bit steps 0, 0x55, 0xAA and 0xFF turn into the two-bit levels 0 to 3 that a 6-bit
        // palette register can express per colour.
        EXPECT_EQ(registers[i], display::ega_register_value(level, level, level)) << c.what << " " << int(i);
      }
    } else {
      EXPECT_EQ(registers, defaults) << c.what;
    }
    const Bytes levels = dac();
    if (c.grey) {
      for (size_t i = 0; i < 256; ++i)
        EXPECT_TRUE(levels[3 * i] == levels[3 * i + 1] && levels[3 * i + 1] == levels[3 * i + 2]) << i;
    } else {
      // In a 16-colour mode the header palette goes to the palette registers only; the DAC behind
      // them must not change.
      EXPECT_EQ(levels, dac_before) << c.what;
    }
  }
}

// A one-plane, 1-bit picture whose header palette is all zero (as monochrome writers leave it),
// or the placeholder of eight black entries and eight white, shows black and white: register 0
// black, 1 white, the others kept. More planes or bits, or any other palette, load as always.
TEST_F(PcxReader, APaletteThatSaysNothingOfAMonochromePictureShowsBlackAndWhite) {
  std::array<uint8_t, 48> white_first{}, black_then_white{}, white_last{};
  // Entries are three bytes each: white_first sets entry 0, black_then_white sets entries 8 to 15
  // from byte 24 on, and white_last sets entry 15 from byte 45 on. The first and last are one
  // entry away from the all-zero palette and must still load as real colours.
  std::fill_n(white_first.begin(), 3, uint8_t{0xFF});
  std::fill_n(black_then_white.begin() + 24, 24, uint8_t{0xFF});
  std::fill_n(white_last.begin() + 45, 3, uint8_t{0xFF});
  struct Case {
    const char* what;
    uint8_t version, planes, bits_per_pixel;
    std::array<uint8_t, 48> palette;
    bool black_and_white;
  } cases[] = {
      {"version 2, one plane, 1 bit", 2, 1, 1, {}, true},
      {"version 5, one plane, 1 bit", 5, 1, 1, {}, true},
      {"version 3, one plane, 1 bit", 3, 1, 1, {}, true},
      {"no plane count", 5, 0, 1, {}, true},
      {"four planes", 5, 4, 1, {}, false},
      {"two planes", 2, 2, 1, {}, false},
      {"2 bits", 5, 1, 2, {}, false},
      {"a palette byte set", 2, 1, 1, white_first, false},
      {"eight black entries, eight white", 5, 1, 1, black_then_white, true},
      {"eight black, four planes", 5, 4, 1, black_then_white, false},
      {"only entry 15 white", 2, 1, 1, white_last, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    set_mode(0x12);
    // The registers start at 1, 4, 7 and so on up to 46, so none holds 0 or 0x3F beforehand. Both
    // a register that was wrongly written and one that was wrongly kept become visible.
    for (uint8_t i = 0; i < 16; ++i) set_palette_register(i, uint8_t(i * 3 + 1));
    auto want = palette_registers();
    if (c.black_and_white) {
      // 0x3F sets all six colour bits of the register, which is full white; registers 2 to 15 keep
      // the values set above.
      want[0] = 0x00, want[1] = 0x3F;
    } else {
      // In these palettes the three bytes of an entry are either all 0 or all 0xFF, so the first
      // one decides: 0 or 0x3F.
      for (uint8_t i = 0; i < 16; ++i) want[i] = c.palette[3 * i] ? 0x3F : 0;
    }
    PcxPicture picture{c.bits_per_pixel, c.planes, 80, 0, 0, 639, 0, c.version, 1, c.palette};
    // A plane count of 0 is read as one plane, so the line still needs 80 bytes of data.
    write_file("M.PCX", concat(picture.header(), literal_lines(80u * std::max<uint8_t>(c.planes, 1), 1)));
    ASSERT_TRUE(call(RESTPCX, "M.PCX"));
    EXPECT_EQ(palette_registers(), want);
  }
}

// What the monitor shows of such a picture in each 16-colour mode, on the VGA and the EGA: white
// where a bit is set, black elsewhere.
TEST_F(PcxReader, AMonochromePictureOfNoColoursShowsWhiteOnBlackInEverySixteenColourMode) {
  std::array<uint8_t, 48> placeholder{};
  std::fill_n(placeholder.begin() + 24, 24, uint8_t{0xFF});
  const struct {
    Profile profile;
    uint16_t mode;
  } screens[] = {{Profile::Svga, 0x0D}, {Profile::Svga, 0x0E},  {Profile::Svga, 0x0F},  {Profile::Svga, 0x10},
                 {Profile::Svga, 0x12}, {Profile::Svga, 0x102}, {Profile::Svga, 0x104}, {Profile::Svga, 0x106},
                 {Profile::Ega, 0x0D},  {Profile::Ega, 0x0E},   {Profile::Ega, 0x10},   {Profile::Svga, 0x11}};
  const Bytes line = repeat(Bytes{0xF0, 0x0F, 0xAA}, 10);  // 240 pixels
  for (const auto& s : screens) {
    for (const auto& palette : {std::array<uint8_t, 48>{}, placeholder}) {
      SCOPED_TRACE(::testing::Message() << platform::profile_name(s.profile) << " mode 0x" << std::hex << s.mode);
      boot(s.profile);
      set_mode(s.mode);
      PcxPicture picture{1, 1, 30, 0, 0, 239, 1, 5, 1, palette};
      // The line contains 0xF0, which a reader would take for a run byte, so it can't be written
      // literally as in the other tests.
      write_file("M.PCX", concat(picture.header(), concat(encoded(line), encoded(line))));
      ASSERT_TRUE(call(RESTPCX, "M.PCX"));
      const platform::Frame frame = pc().scanout();
      // The scanout may hold several dots for one pixel of the mode; the factor leads from a
      // picture column to its first dot.
      const int scale = frame.width / display::mode_geometry(s.mode)->width;
      for (int x = 0; x < 240; ++x) {
        // The highest bit is the leftmost pixel: in 0xF0 the pixels 0 to 3 are set and 4 to 7 are
        // not.
        const bool set = (line[size_t(x / 8)] >> (7 - x % 8)) & 1;
        const platform::Rgb want = set ? platform::Rgb{0xFF, 0xFF, 0xFF} : platform::Rgb{0, 0, 0};
        const platform::Rgb got = frame.at(x * scale, 0);
        if (s.mode == 0x0F && set) {
          EXPECT_EQ(got.r, got.g) << x;  // a shade of white on the monochrome mode
          EXPECT_GT(got.r, 0x80) << x;
        } else {
          ASSERT_EQ(got, want) << x;
        }
      }
    }
  }
}

// An EGA shows modes 0x0D and 0x0E on a 200-line monitor: a header palette loads as that
// monitor's colours, so brown stays brown; the 350-line modes and every mode of a VGA read the
// registers by their six colour bits.
TEST_F(PcxReader, TheEgasTwoHundredLineModesLoadTheHeaderPaletteAsTheirMonitorShowsIt) {
  std::array<uint8_t, 48> palette{};
  // These are the sixteen RGBI colours in a shuffled order. Apart from black, no colour stands at
  // its default index, so a palette that was not loaded can't pass by accident; entry 1, for
  // example, is brown where the default is blue.
  const platform::Rgb colours[16] = {{0x00, 0x00, 0x00}, {0xAA, 0x55, 0x00}, {0xFF, 0x55, 0x55}, {0x55, 0x55, 0xFF},
                                     {0xAA, 0xAA, 0xAA}, {0x55, 0x55, 0x55}, {0xFF, 0xFF, 0x55}, {0x00, 0xAA, 0xAA},
                                     {0xFF, 0xFF, 0xFF}, {0x00, 0x00, 0xAA}, {0xAA, 0x00, 0xAA}, {0x55, 0xFF, 0x55},
                                     {0xAA, 0x00, 0x00}, {0x55, 0xFF, 0xFF}, {0xFF, 0x55, 0xFF}, {0x00, 0xAA, 0x00}};
  for (size_t i = 0; i < 16; ++i) {
    palette[3 * i] = colours[i].r, palette[3 * i + 1] = colours[i].g, palette[3 * i + 2] = colours[i].b;
  }
  // Pixel x has colour x div 8: planes 0 to 3 of 16 bytes, byte k all set where bit p of k is.
  Bytes unit;
  for (int p = 0; p < 4; ++p)
    for (int k = 0; k < 16; ++k) unit.push_back((k >> p) & 1 ? 0xFF : 0x00);
  for (const auto& [profile, mode] : {std::pair{Profile::Ega, uint16_t{0x0D}}, std::pair{Profile::Ega, uint16_t{0x0E}},
                                      std::pair{Profile::Ega, uint16_t{0x10}}, std::pair{Profile::Svga, uint16_t{0x0D}},
                                      std::pair{Profile::Vga, uint16_t{0x0E}}}) {
    SCOPED_TRACE(::testing::Message() << platform::profile_name(profile) << " mode 0x" << std::hex << mode);
    boot(profile);
    set_mode(mode);
    PcxPicture picture{1, 4, 16, 0, 0, 127, 0, 5, 1, palette};
    write_file("C.PCX", concat(picture.header(), encoded(unit)));
    ASSERT_TRUE(call(RESTPCX, "C.PCX"));
    const platform::Frame frame = pc().scanout();
    const int scale = frame.width / display::mode_geometry(mode)->width;
    // The sample is taken at the fifth of a colour's eight pixels, clear of the borders to its
    // neighbours.
    for (int c = 0; c < 16; ++c) EXPECT_EQ(frame.at((8 * c + 4) * scale, 0), colours[c]) << c;
  }
}

TEST_F(PcxReader, ReadsThePaletteBlockAtSizeMinus769OfALargeFile) {
  set_mode(0x13);
  // 65,800 bytes: header, 200 lines, filler up to 65,031, then the block.
  Bytes file = concat(PcxPicture{}.header(), literal_lines(320, 200));
  file.resize(65031, 0x11);
  file = concat(file, palette_block());
  // The size is above 65535 on purpose: held in 16 bits it would be 264, and the block would be
  // looked for in the wrong place. Header and lines end at 128 + 64000 = 64128, well before the
  // block, so finding it can't depend on where the picture data ends.
  ASSERT_EQ(file.size(), 65800u);
  write_file("LANG.PCX", file);
  ASSERT_TRUE(call(RESTPCX, "LANG.PCX"));
  EXPECT_EQ(dac(), block_levels());
  EXPECT_EQ(screen_line(0)[5], pixel(5, 0)) << "picture data from offset 128 again";
}

TEST_F(PcxReader, PaletteBlockVariantsIn256Colours) {
  std::array<uint8_t, 48> palette{};
  for (size_t i = 0; i < 48; ++i) palette[i] = uint8_t(((i / 3) % 4) * 0x55);
  {
    // Not 0x0C at size - 769: the header triples go to palette registers 0-15.
    set_mode(0x13);
    const Bytes before = dac();
    write_file("A.PCX",
               concat(concat(PcxPicture{8, 1, 320, 0, 0, 319, 199, 5, 1, palette}.header(), literal_lines(320, 200)),
                      palette_block(0x0D)));
    ASSERT_TRUE(call(RESTPCX, "A.PCX"));
    EXPECT_EQ(dac(), before);
    // Entry 3 has level 3, and entry 5 has 5 mod 4 = 1.
    EXPECT_EQ(palette_register(3), display::ega_register_value(3, 3, 3));
    EXPECT_EQ(palette_register(5), display::ega_register_value(1, 1, 1));
  }
  {
    // Version 5 and palette info 2: the block first, then grey.
    set_mode(0x13);
    write_file("B.PCX", concat(concat(PcxPicture{8, 1, 320, 0, 0, 319, 199, 5, 2}.header(), literal_lines(320, 200)),
                               palette_block()));
    ASSERT_TRUE(call(RESTPCX, "B.PCX"));
    const Bytes levels = dac();
    const Bytes loaded = block_levels();
    for (size_t i : {0u, 100u, 255u}) {
      EXPECT_EQ(levels[3 * i], levels[3 * i + 2]);
      // The usual luminance weights with 50 added for rounding: register 0 holds 0, 2, 3 and gives
      // (0 + 118 + 33 + 50) / 100 = 2. One step of difference is allowed for another way of
      // rounding.
      const int want = (30 * loaded[3 * i] + 59 * loaded[3 * i + 1] + 11 * loaded[3 * i + 2] + 50) / 100;
      EXPECT_NEAR(levels[3 * i], want, 1) << "grey of the block's level, register " << i;
    }
  }
  {
    // A version-5 file shorter than the block: the picture with the adapter's palette.
    set_mode(0x13);
    const Bytes before = dac();
    // 128 + 2 * 320 = 768 bytes, one fewer than the block, so size - 769 would lie before the
    // start of the file.
    write_file("D.PCX", concat(PcxPicture{8, 1, 320, 0, 0, 319, 1}.header(), literal_lines(320, 2)));
    ASSERT_TRUE(call(RESTPCX, "D.PCX"));
    EXPECT_EQ(dac(), before);
    EXPECT_EQ(screen_line(1), slice(literal_lines(320, 2), 320, 320));
  }
  {
    // Version 3 in 256 colours: no block is looked for.
    set_mode(0x13);
    const Bytes before = dac();
    write_file("C.PCX", concat(concat(PcxPicture{8, 1, 320, 0, 0, 319, 199, 3}.header(), literal_lines(320, 200)),
                               palette_block()));
    ASSERT_TRUE(call(RESTPCX, "C.PCX"));
    EXPECT_EQ(dac(), before);
  }
}

TEST_F(PcxReader, RunsAreCutAtTheLineEnd) {
  set_mode(0x13);
  PcxPicture picture{8, 1, 8, 0, 0, 7, 2};
  // Line 0: C0 05 fills it. Line 1: five literals then C5 07 (three left). Line 2 starts after 07.
  const Bytes data = {0xC0, 0x05, 1, 2, 3, 4, 5, 0xC5, 0x07, 9, 9, 9, 9, 9, 9, 9, 0xC1, 0xC9};
  write_file("RUN.PCX", concat(picture.header(), data));
  ASSERT_TRUE(call(RESTPCX, "RUN.PCX"));
  // The ninth byte must stay 0: the fill ends with the 8 bytes of the picture's line, not at the
  // edge of the screen.
  EXPECT_EQ(slice(screen_line(0), 0, 9), (Bytes{5, 5, 5, 5, 5, 5, 5, 5, 0}));
  EXPECT_EQ(slice(screen_line(1), 0, 8), (Bytes{1, 2, 3, 4, 5, 7, 7, 7}));
  EXPECT_EQ(slice(screen_line(2), 0, 8), (Bytes{9, 9, 9, 9, 9, 9, 9, 0xC9}));
}

TEST_F(PcxReader, AFileEndingInLine50KeepsLines0To49) {
  set_mode(0x13);
  Bytes data = literal_lines(320, 50);
  data.insert(data.end(), 100, 0x33);  // part of line 50
  write_file("KURZ.PCX", concat(PcxPicture{}.header(), data));
  EXPECT_TRUE(call(RESTPCX, "KURZ.PCX"));
  EXPECT_EQ(screen_line(49)[10], pixel(10, 49));
  EXPECT_EQ(screen_line(50), Bytes(320, 0));
  EXPECT_EQ(pc().dos().open_files(), 0);
}

TEST_F(PcxReader, RefusesFilesItCannotShowAndDrawsNothing) {
  // Starts from a picture that can be shown and changes one thing, so that the refusal can only
  // come from that change.
  const auto with = [](auto change) {
    PcxPicture p;
    change(p);
    return concat(p.header(), literal_lines(320, 200));
  };
  struct Case {
    const char* what;
    Bytes file;
  } cases[] = {
      {"first byte 0x0B",
       [] {
         Bytes b = concat(PcxPicture{}.header(), literal_lines(320, 200));
         b[0] = 0x0B;
         return b;
       }()},
      {"5 planes", with([](PcxPicture& p) { p.planes = 5; })},
      {"0 bits per pixel", with([](PcxPicture& p) { p.bits_per_pixel = 0; })},
      {"9 bits per pixel", with([](PcxPicture& p) { p.bits_per_pixel = 9; })},
      {"a line over the line buffer", with([](PcxPicture& p) {
         p.planes = 4;
         p.plane_bytes = 1281;
       })},
      {"65535 bytes a line", with([](PcxPicture& p) { p.plane_bytes = 65535; })},
      {"an empty file", {}},
      {"a header cut short", slice(PcxPicture{}.header(), 0, 100)},
  };
  set_mode(0x13);
  // The state is taken once, before the first case, so memory that a refusal fails to give back is
  // noticed in that case and in those after it.
  const uint16_t free_before = largest_free_block();
  const Bytes dac_before = dac();
  for (const Case& c : cases) {
    write_file("BAD.PCX", c.file);
    EXPECT_FALSE(call(RESTPCX, "BAD.PCX")) << c.what;
    EXPECT_EQ(screen_line(0), Bytes(320, 0)) << c.what;
    EXPECT_EQ(dac(), dac_before) << c.what;
    EXPECT_EQ(pc().dos().open_files(), 0) << c.what;
    EXPECT_EQ(largest_free_block(), free_before) << c.what;
  }
  EXPECT_FALSE(call(RESTPCX, "FEHLT.PCX")) << "no such file";
}

TEST_F(PcxReader, ALastColumnOrLineBeforeTheFirstIsNoRefusal) {
  // The lines are decoded but leave no bytes on a linear screen; the palette still loads.
  struct Case {
    const char* what;
    uint16_t xmin, ymin, xmax, ymax;
  } cases[] = {{"xmax one below xmin", 10, 0, 9, 199},
               {"xmax far below xmin", 300, 0, 0, 199},
               {"ymax below ymin", 0, 10, 319, 0}};
  // The widths come out as xmax - xmin + 1: 0 for the first case and -299 for the second, so the
  // arithmetic must be signed. An empty picture counts as shown, hence true.
  for (const Case& c : cases) {
    set_mode(0x13);
    PcxPicture picture{8, 1, 320, c.xmin, c.ymin, c.xmax, c.ymax};
    write_file("LEER.PCX", concat(concat(picture.header(), literal_lines(320, 200)), palette_block()));
    EXPECT_TRUE(call(RESTPCX, "LEER.PCX")) << c.what;
    for (int32_t y : {0, 10, 199}) EXPECT_EQ(screen_line(y), Bytes(320, 0)) << c.what << ", line " << y;
    EXPECT_EQ(dac(), block_levels()) << c.what;
    EXPECT_EQ(pc().dos().open_files(), 0) << c.what;
  }
  // The CGA modes do not look at the position fields: the picture is drawn.
  boot(platform::Profile::Cga);
  set_mode(0x04);
  write_file("CGA.PCX", concat(PcxPicture{2, 1, 80, 100, 50, 0, 0}.header(), literal_lines(80, 200)));
  ASSERT_TRUE(call(RESTPCX, "CGA.PCX"));
  EXPECT_EQ(pc().memory().read8(0xB800, 0x2000 + 80 * 99 + 5), pixel(5, 199));
}

// A width that ends inside a byte: the byte's pixels of the picture are written, the screen keeps
// its own in the rest of it (bit mask in the planar modes and mode 0x11, merged in the CGA and
// Hercules layouts). A width of whole bytes, and a screen of one byte a pixel, draw as before.
TEST_F(PcxReader, APartialLastByteWritesOnlyThePicturesPixels) {
  struct Case {
    const char* what;
    platform::Profile profile;
    uint16_t mode;
    PcxPicture picture;
    int32_t partial;  // byte index in the plane line, -1: none
    uint8_t mask;
  } cases[] = {
      {"mode 0x12, 637 wide", platform::Profile::Vga, 0x12, {1, 4, 80, 0, 0, 636, 479, 3}, 79, 0xF8},
      {"mode 0x12, 2 planes, 635 wide from line 100",
       platform::Profile::Vga,
       0x12,
       {1, 2, 80, 0, 100, 634, 102, 3},
       79,
       0xE0},
      {"mode 0x12, partial byte beyond the right edge",
       platform::Profile::Vga,
       0x12,
       {1, 4, 80, 16, 0, 652, 9, 3},
       79,
       0xF8},
      {"mode 0x10 on the EGA", platform::Profile::Ega, 0x10, {1, 4, 80, 0, 0, 636, 349, 3}, 79, 0xF8},
      {"mode 0x11, one plane", platform::Profile::Vga, 0x11, {1, 1, 80, 0, 0, 636, 479, 3}, 79, 0xF8},
      {"VESA 0x104, across the window", platform::Profile::Svga, 0x104, {1, 4, 128, 0, 510, 1018, 513, 3}, 127, 0xE0},
      {"CGA mode 4, 2 bits, 317 wide", platform::Profile::Cga, 0x04, {2, 1, 80, 0, 0, 316, 199, 3}, 79, 0xC0},
      {"CGA mode 6, 637 wide", platform::Profile::Cga, 0x06, {1, 1, 80, 0, 0, 636, 199, 3}, 79, 0xF8},
      {"Hercules, 701 wide from byte 1", platform::Profile::Hercules, 0x07, {1, 1, 88, 8, 0, 708, 347, 3}, 87, 0xF8},
      {"mode 0x12, 640 wide", platform::Profile::Vga, 0x12, {1, 4, 80, 0, 0, 639, 479, 3}, -1, 0},
      {"mode 0x12, 632 wide: 79 whole bytes", platform::Profile::Vga, 0x12, {1, 4, 80, 0, 0, 631, 479, 3}, -1, 0},
      {"CGA mode 4, 320 wide", platform::Profile::Cga, 0x04, {2, 1, 80, 0, 0, 319, 199, 3}, -1, 0},
      {"mode 0x13, 4 bits, 319 wide: a byte a pixel",
       platform::Profile::Vga,
       0x13,
       {4, 1, 160, 0, 0, 318, 199, 3},
       -1,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boot(c.profile);
    set_mode(c.mode);
    // A patterned screen instead of a blank one: pixels that should be kept are recognisable only
    // if they are not zero throughout.
    fill_screen(c.mode + 17);
    const std::vector<Bytes> before = screen();
    const display::ModeGeometry& g = geometry();
    const PcxPicture& pic = c.picture;
    const size_t unit = size_t(pic.planes) * pic.plane_bytes;
    // 480 lines are at least as many as any case draws, so no case ends for want of data.
    write_file("RAND.PCX", concat(pic.header(), literal_lines(unit, 480)));
    ASSERT_TRUE(call(RESTPCX, "RAND.PCX"));

    // The position and line count used for the expected screen come from place_picture itself. The
    // partial byte and its mask are therefore checked against the table first, which was worked
    // out by hand.
    const display::ScreenPlacement p =
        place_picture({pic.planes, pic.bits_per_pixel, pic.plane_bytes, pic.xmin, pic.ymin, pic.xmax, pic.ymax}, g);
    EXPECT_EQ(p.partial, c.partial);
    EXPECT_EQ(p.partial_mask, c.mask);
    const bool packed =
        g.layout == display::MemoryLayout::CgaInterleaved || g.layout == display::MemoryLayout::HerculesBanked;
    // In the CGA and Hercules layouts all bytes of the plane line count as written, in the others
    // only those filled by the picture's width: 637 pixels of 1 bit give 79. In mode 0x13 with 4
    // bits, 319 * 4 / 8 = 159.
    const int32_t whole = packed ? pic.plane_bytes : (pic.xmax - pic.xmin + 1) * pic.bits_per_pixel / 8;
    const size_t planes = g.layout == display::MemoryLayout::Planar ? 4 : 1;
    std::vector<Bytes> want = before;
    for (int32_t k = 0; k < p.lines && p.y0 + k < g.lines; ++k) {
      const Bytes line = slice(literal_lines(unit, size_t(k) + 1), unit * size_t(k), unit);
      Bytes& row = want[size_t(p.y0 + k)];
      for (size_t plane = 0; plane < planes; ++plane) {
        for (int32_t i = 0; i < pic.plane_bytes && p.x0 + i < g.bytes_per_line; ++i) {
          // Planes the picture does not have are written as 0, not kept: the 2-plane case clears
          // planes 2 and 3 under its pixels, through the same mask in the last byte.
          const uint8_t value = plane < std::max<size_t>(pic.planes, 1) ? line[plane * pic.plane_bytes + size_t(i)] : 0;
          uint8_t& screen_byte = row[plane * g.bytes_per_line + size_t(p.x0 + i)];
          // The partial byte has to be tested first, because in the packed layouts `whole`
          // includes it (i = 79, whole = 80) and it would otherwise be overwritten completely.
          // Mask 0xF8 takes five bits from the picture and three from the screen. Bytes that meet
          // neither condition are padding and leave the screen as it was.
          if (i == c.partial) screen_byte = uint8_t((value & c.mask) | (screen_byte & ~c.mask));
          else if (i < whole) screen_byte = value;
        }
      }
    }
    const std::vector<Bytes> after = screen();
    const auto differing = std::mismatch(after.begin(), after.end(), want.begin(), want.end());
    EXPECT_TRUE(differing.first == after.end()) << "first differing line " << (differing.first - after.begin());
  }
}

TEST_F(PcxReader, WideHeaderValuesStayOnTheScreen) {
  // Positions far beyond the screen and widths of 65536 pixels: clipped, nothing outside written.
  set_mode(0x13);
  // One pixel wide, at a column far to the right of the 320 on the screen; a position cut to fewer
  // bits could land on the screen.
  PcxPicture far_right{8, 1, 320, 65535, 0, 65535, 199};
  write_file("RECHTS.PCX", concat(far_right.header(), literal_lines(320, 200)));
  EXPECT_TRUE(call(RESTPCX, "RECHTS.PCX"));
  EXPECT_EQ(screen_line(0), Bytes(320, 0));
  // The width 65535 - 0 + 1 becomes 0 in 16 bits, and the picture would vanish; the last visible
  // pixel shows that it does not. The file has data for 200 lines only.
  PcxPicture wide{8, 1, 320, 0, 0, 65535, 65535};
  write_file("BREIT.PCX", concat(wide.header(), literal_lines(320, 200)));
  EXPECT_TRUE(call(RESTPCX, "BREIT.PCX"));
  EXPECT_EQ(screen_line(199)[319], pixel(319, 199));
}

TEST_F(PcxReader, WorksWithTheLittleMemoryDosHas) {
  set_mode(0x13);
  const Bytes lines = literal_lines(320, 200);
  write_file("BILD.PCX", concat(concat(PcxPicture{}.header(), lines), palette_block()));
  // 1 KB of free memory: the input buffer takes it all and is refilled 63 times.
  pc().dos().set_memory_top(platform::Dos::kArenaStart + 1 + 64);
  ASSERT_TRUE(call(RESTPCX, "BILD.PCX"));
  for (int32_t y : {0, 77, 199}) EXPECT_EQ(screen_line(y), slice(lines, size_t(y) * 320, 320)) << y;
  EXPECT_EQ(dac(), block_levels());
  // No memory at all: false, nothing drawn, the file closed.
  set_mode(0x13);
  pc().dos().set_memory_top(platform::Dos::kArenaStart);
  EXPECT_FALSE(call(RESTPCX, "BILD.PCX"));
  EXPECT_EQ(screen_line(0), Bytes(320, 0));
  EXPECT_EQ(pc().dos().open_files(), 0);
}

TEST_F(PcxReader, RefusesToDrawInTextMode) {
  set_mode(0x03);
  write_file("BILD.PCX", concat(PcxPicture{}.header(), literal_lines(320, 200)));
  // 80 * 25 cells of two bytes, character and attribute: the whole visible text page.
  Bytes text_before(4000);
  pc().memory().read(0xB800, 0, text_before);
  EXPECT_FALSE(call(RESTPCX, "BILD.PCX"));
  Bytes text_after(4000);
  pc().memory().read(0xB800, 0, text_after);
  EXPECT_EQ(text_after, text_before);
  EXPECT_EQ(pc().dos().open_files(), 0);
}

TEST_F(PcxReader, CgaColoursFromTheHeader) {
  boot(platform::Profile::Cga);
  PcxPicture picture{2, 1, 80, 0, 0, 319, 199};
  // What this system writes (0 in both places): the adapter keeps the BIOS's colours.
  set_mode(0x04);
  write_file("CGA.PCX", concat(picture.header(), literal_lines(80, 200)));
  ASSERT_TRUE(call(RESTPCX, "CGA.PCX"));
  // The BIOS keeps a copy of the last colour select value at 40:66, which is read here because the
  // register itself is write-only.
  EXPECT_EQ(pc().memory().read8(0x40, 0x66), 0x30);
  // Background 9, palette 1, intensity: colour select 0x39.
  picture.palette[0] = 0x90;
  picture.palette[3] = 0x60;
  write_file("CGA.PCX", concat(picture.header(), literal_lines(80, 200)));
  ASSERT_TRUE(call(RESTPCX, "CGA.PCX"));
  EXPECT_EQ(pc().memory().read8(0x40, 0x66), 0x39);
  // Mode 6 as this system writes it (byte 3 0xFF): the foreground stays white.
  set_mode(0x06);
  PcxPicture mono{1, 1, 80, 0, 0, 639, 199};
  // Builds eight pairs of a black and a white entry, the palette that FixedHeaderPalettes expects
  // SAVEPCX to write in mode 6, so a saved screen comes back in the same colours.
  for (size_t i = 0; i < 8; ++i) std::fill_n(mono.palette.begin() + 6 * i + 3, 3, uint8_t{0xFF});
  write_file("MONO.PCX", concat(mono.header(), literal_lines(80, 200)));
  ASSERT_TRUE(call(RESTPCX, "MONO.PCX"));
  EXPECT_EQ(pc().memory().read8(0x40, 0x66), 0x3F);
  EXPECT_EQ(pc().memory().read8(0xB800, 0x2000 + 3), pixel(3, 1)) << "odd lines in the second bank";
}

// ---- SAVEPCX ---------------------------------------------------------------------------------

class PcxWriter : public PictureTest {};

// Decodes `lines` units of n bytes from the file's data; answers the offset after them.
size_t decode_lines(const Bytes& file, size_t offset, size_t n, size_t lines, std::vector<Bytes>* out = nullptr) {
  // The source covers the file from `offset` to its end, so file size minus the bytes left is an
  // offset from the start of the file.
  ByteSource in(std::span<const uint8_t>(file).subspan(offset));
  for (size_t y = 0; y < lines; ++y) {
    Bytes line(n);
    // 0 stands for a line that came out short. It can't be confused with success, since the
    // callers compare with the size of a file that has at least a header.
    if (decode_pcx_line(in, line) != n) return 0;
    if (out) out->push_back(line);
  }
  return file.size() - in.available().size();
}

TEST_F(PcxWriter, AllBlackMode13Is3297Bytes) {
  set_mode(0x13);
  ASSERT_TRUE(call(SAVEPCX, "SCHWARZ.PCX"));
  const Bytes file = read_file("SCHWARZ.PCX");
  // 128 for the header, 200 lines of 12 bytes and 769 for the palette block.
  ASSERT_EQ(file.size(), 3297u);
  const Bytes line = concat(repeat({0xFF, 0x00}, 5), {0xC5, 0x00});
  EXPECT_EQ(Bytes(file.begin() + 128, file.begin() + 128 + 2400), repeat(line, 200));
  EXPECT_EQ(file[2528], 0x0C);
  const Bytes levels = dac();
  // Shifting left by two is the reverse of what the reader does, so the levels survive a round
  // trip; the brightest level, 63, is stored as 252 and not 255.
  for (size_t i = 0; i < 768; ++i) ASSERT_EQ(file[2529 + i], uint8_t(levels[i] << 2)) << i;
  // The header of mode 0x13.
  PcxHeader h;
  std::memcpy(&h, file.data(), sizeof h);
  EXPECT_EQ(h.manufacturer, 0x0A);
  EXPECT_EQ(h.version, 5);
  EXPECT_EQ(h.encoding, 1);
  EXPECT_EQ(h.bits_per_pixel, 8);
  EXPECT_EQ(h.xmax.get(), 319);
  EXPECT_EQ(h.ymax.get(), 199);
  EXPECT_EQ(h.horizontal_resolution.get(), 320);
  EXPECT_EQ(h.vertical_resolution.get(), 200);
  EXPECT_EQ(h.planes, 1);
  EXPECT_EQ(h.bytes_per_line.get(), 320);
  EXPECT_EQ(h.palette_info.get(), 1);
  EXPECT_EQ(h.filler, (std::array<uint8_t, 58>{}));
}

TEST_F(PcxWriter, AScreenLineEncodedByteForByte) {
  set_mode(0x13);
  Bytes line(320, 0);
  const Bytes start{0x01, 0x02, 0x02, 0x80, 0x80, 0x80, 0xC5};
  std::copy(start.begin(), start.end(), line.begin());
  put_line(0, line);
  ASSERT_TRUE(call(SAVEPCX, "ZEILE.PCX"));
  const Bytes file = read_file("ZEILE.PCX");
  // The seven bytes, then the 313 zeros as four runs of 63 and one of 61; line 1 is all black.
  const Bytes line0 = concat(concat({0x01, 0xC2, 0x02, 0xC3, 0x80, 0xC1, 0xC5}, repeat({0xFF, 0x00}, 4)), {0xFD, 0x00});
  const Bytes black = concat(repeat({0xFF, 0x00}, 5), {0xC5, 0x00});
  EXPECT_EQ(slice(file, 128, line0.size() + black.size()), concat(line0, black));
  EXPECT_EQ(file.size(), 128 + line0.size() + 199 * black.size() + 769);
}

TEST_F(PcxWriter, Mode12UnitsAre320BytesAndRunsCrossPlanes) {
  set_mode(0x12);
  Bytes line(320);
  // Neighbours differ by 7 and the values lie between 0x20 and 0x8F, so there are no runs in the
  // pattern, and neither 0x11 nor 0xC5 occurs in it. The pair C5 11 searched for below can then
  // only be the run across bytes 78 to 82.
  for (size_t i = 0; i < 320; ++i) line[i] = uint8_t((i * 7) % 112 + 0x20);
  for (size_t i = 78; i < 83; ++i) line[i] = 0x11;  // the end of plane 0 and the start of plane 1
  put_line(0, line);
  ASSERT_TRUE(call(SAVEPCX, "PLANAR.PCX"));
  const Bytes file = read_file("PLANAR.PCX");
  std::vector<Bytes> lines;
  // The end offset equals the file size only if no palette block follows, as is right for 16
  // colours, and if no run crosses from one unit into the next.
  EXPECT_EQ(decode_lines(file, 128, 320, 480, &lines), file.size()) << "480 units and nothing after them";
  EXPECT_EQ(lines[0], line);
  const Bytes run{0xC5, 0x11};
  // An encoder that worked plane by plane would write C2 11 and C3 11 here, split at byte 80.
  EXPECT_NE(std::search(file.begin() + 128, file.end(), run.begin(), run.end()), file.end());
  EXPECT_EQ(file[65], 4);
  EXPECT_EQ(testing::get16(file, 66), 80);
}

TEST_F(PcxWriter, HeadersAndUnitsPerMode) {
  struct Case {
    platform::Profile profile;
    uint16_t mode;
    uint8_t bits, planes;
    uint16_t plane_bytes, xmax, ymax, palette_info;
    size_t unit, lines;
  } cases[] = {
      {platform::Profile::Hercules, 0x07, 1, 1, 90, 719, 347, 0, 90, 348},
      {platform::Profile::Svga, 0x0D, 1, 4, 40, 319, 199, 0, 160, 200},
      {platform::Profile::Svga, 0x0E, 1, 4, 80, 639, 199, 0, 320, 200},
      {platform::Profile::Svga, 0x10, 1, 4, 80, 639, 349, 1, 320, 350},
      {platform::Profile::Vga, 0x0F, 1, 4, 80, 639, 349, 1, 320, 350},
      {platform::Profile::Svga, 0x11, 1, 1, 80, 639, 479, 0, 80, 480},
      {platform::Profile::Cga, 0x04, 2, 1, 80, 319, 199, 1, 80, 200},
      {platform::Profile::Cga, 0x05, 2, 1, 80, 319, 199, 1, 80, 200},
      {platform::Profile::Cga, 0x06, 1, 1, 80, 639, 199, 0, 80, 200},
  };
  for (const Case& c : cases) {
    boot(c.profile);
    set_mode(c.mode);
    fill_screen(c.mode);
    // The screen is read before the save and compared with the decoded units, line by line from
    // the top. In the CGA and Hercules modes this also proves that the banks are put back into
    // picture order.
    const std::vector<Bytes> shown = screen();
    ASSERT_TRUE(call(SAVEPCX, "MODE.PCX")) << c.mode;
    const Bytes file = read_file("MODE.PCX");
    ASSERT_GE(file.size(), 128u);
    EXPECT_EQ(file[3], c.bits) << c.mode;
    EXPECT_EQ(testing::get16(file, 8), c.xmax) << c.mode;
    EXPECT_EQ(testing::get16(file, 10), c.ymax) << c.mode;
    // The resolution fields hold the screen size in pixels, one more than the inclusive corners at
    // offsets 8 and 10.
    EXPECT_EQ(testing::get16(file, 12), c.xmax + 1) << c.mode;
    EXPECT_EQ(testing::get16(file, 14), c.ymax + 1) << c.mode;
    EXPECT_EQ(file[65], c.planes) << c.mode;
    EXPECT_EQ(testing::get16(file, 66), c.plane_bytes) << c.mode;
    EXPECT_EQ(testing::get16(file, 68), c.palette_info) << c.mode;
    std::vector<Bytes> lines;
    EXPECT_EQ(decode_lines(file, 128, c.unit, c.lines, &lines), file.size()) << c.mode;
    EXPECT_EQ(lines, shown) << c.mode;
  }
}

TEST_F(PcxWriter, FixedHeaderPalettes) {
  boot(platform::Profile::Cga);
  set_mode(0x04);
  ASSERT_TRUE(call(SAVEPCX, "CGA4.PCX"));
  EXPECT_EQ(slice(read_file("CGA4.PCX"), 16, 48), repeat({0, 0, 0x27}, 16));
  set_mode(0x06);
  ASSERT_TRUE(call(SAVEPCX, "CGA6.PCX"));
  EXPECT_EQ(slice(read_file("CGA6.PCX"), 16, 48), repeat({0, 0, 0, 0xFF, 0xFF, 0xFF}, 8));
  boot(platform::Profile::Hercules);
  set_mode(0x07);
  ASSERT_TRUE(call(SAVEPCX, "HERC.PCX"));
  EXPECT_EQ(slice(read_file("HERC.PCX"), 16, 48), repeat({0, 0, 0x27}, 16));
  // Without a VGA the 16-colour header palette is the fixed table (an EGA has no mode 0x12).
  boot(platform::Profile::Ega);
  set_mode(0x10);
  ASSERT_TRUE(call(SAVEPCX, "EGA.PCX"));
  const Bytes ega = read_file("EGA.PCX");
  // The palette starts at byte 16 and entry 6 is 18 bytes further, so these are entries 6 to 8:
  // brown, light grey and dark grey.
  EXPECT_EQ(slice(ega, 16 + 18, 9), (Bytes{0xAA, 0x55, 0x00, 0xAA, 0xAA, 0xAA, 0x55, 0x55, 0x55}));
  // With a VGA the registers read back at full scale: the defaults give brown and dark grey too.
  boot(platform::Profile::Vga);
  set_mode(0x12);
  ASSERT_TRUE(call(SAVEPCX, "VGA.PCX"));
  const Bytes vga = read_file("VGA.PCX");
  // Here a 6-bit level is scaled to the full range: 42 * 255 / 63 = 170 = 0xAA. The shift used for
  // the 256-colour block would give 0xA8, so the two conversions must not be swapped.
  EXPECT_EQ(slice(vga, 16 + 18, 9), (Bytes{0xAA, 0x55, 0x00, 0xAA, 0xAA, 0xAA, 0x55, 0x55, 0x55}));
}

// Text modes and every VESA mode, whose BIOS mode byte lies above 0x13: nothing is saved (the
// format table's test), and the answer is true; the OGF writer alike.
TEST_F(PcxWriter, ModesItDoesNotSaveAnswerTrue) {
  for (uint16_t mode : {0x03, 0x01, 0x100, 0x101, 0x102, 0x103, 0x104, 0x105, 0x106, 0x107}) {
    for (testing::Routine save : {SAVEPCX, SAVEOGF}) {
      set_mode(mode);
      EXPECT_TRUE(call(save, "LEER.PIC")) << mode;
      // True means here that there was nothing to do, so the answer alone does not tell a caller
      // that a file exists.
      EXPECT_FALSE(exists("LEER.PIC")) << mode;
    }
  }
}

}  // namespace
}  // namespace formats
