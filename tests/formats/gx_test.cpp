// GX: the packer and unpacker on their own, the reader and the writer over the modelled PC.
#include "formats/gx.h"

#include <gtest/gtest.h>

#include <numeric>

#include "formats/picture_fixture.h"
#include "platform/adapters/hercules.h"
#include "platform/adapters/vga.h"
#include "platform/bios/bios_data.h"

namespace formats {
namespace {

using platform::Profile;
using testing::Bytes;
using testing::concat;
using testing::repeat;
using testing::slice;

// The tests check the GX format from the inside out: gx_pack and GxUnpacker on plain bytes, then
// the mode table, then GXSAVE and GXREST on a modelled PC. Files for the reader are built here:
// plane_lines makes the picture, plane_stream stores each line as its changes from the one above,
// and gx_file packs that behind three header bytes. Reader tests restore such a file and compare
// video memory; writer tests unpack a saved file and compare it with the screen it came from.
Bytes hex(std::initializer_list<int> values) {
  Bytes b;
  for (int v : values) b.push_back(uint8_t(v));
  return b;
}
Bytes run(uint8_t value, size_t count) { return Bytes(count, value); }
// Values wrap after 255, so counting(0x20, 2000) runs through the byte values again and again; up
// to 256 bytes in a row are all different.
Bytes counting(size_t from, size_t count) {
  Bytes b;
  for (size_t i = 0; i < count; ++i) b.push_back(uint8_t(from + i));
  return b;
}

// The stream has no end mark, so the caller must say how many bytes to take. For a whole file,
// position skips the header.
Bytes unpack(const Bytes& stream, size_t count, size_t position = 0) {
  GxUnpacker unpacker(stream, position);
  Bytes out(count);
  unpacker.next(out);
  return out;
}

// ---------------------------------------------------------------------------------------------
// Packer and unpacker

struct PackCase {
  const char* name;
  Bytes raw;
  Bytes packed;
};

// A control byte holds a count in its low seven bits. With the top bit set, one byte follows and
// is repeated; otherwise that many literal bytes follow. Packing starts at the end, so the
// remainder of a long run stands in front: 300 equal bytes are 48 + 126 + 126, giving 0xB0, 0xFE,
// 0xFE. The front group may hold 127, as in 253 = 127 + 126.
std::vector<PackCase> pack_cases() {
  Bytes hundred_thirty = concat(hex({0x03, 0x00, 0x01, 0x02, 0x7F}), counting(3, 127));
  return {
      {"run of four before a single", hex({5, 5, 5, 5, 7}), hex({0x84, 5, 0x01, 7})},
      {"run of five", run(0, 5), hex({0x85, 0})},
      {"all different", hex({1, 2, 3}), hex({0x03, 1, 2, 3})},
      {"pair inside a literal", hex({1, 2, 2, 3}), hex({0x04, 1, 2, 2, 3})},
      {"pair at the start stays a run", hex({5, 5, 1}), hex({0x82, 5, 0x01, 1})},
      {"pair at the end joins the literal", hex({1, 5, 5}), hex({0x03, 1, 5, 5})},
      {"run of four between singles", hex({1, 2, 2, 2, 2, 3}), hex({0x01, 1, 0x84, 2, 0x01, 3})},
      {"127 equal", run(9, 127), hex({0xFF, 9})},
      {"128 equal", run(9, 128), hex({0x82, 9, 0xFE, 9})},
      {"253 equal", run(9, 253), hex({0xFF, 9, 0xFE, 9})},
      {"254 equal", run(9, 254), hex({0x82, 9, 0xFE, 9, 0xFE, 9})},
      {"300 equal", run(7, 300), hex({0xB0, 7, 0xFE, 7, 0xFE, 7})},
      {"130 different: the full group at the end", counting(0, 130), hundred_thirty},
      {"one byte", hex({0x42}), hex({0x01, 0x42})},
      {"nothing", {}, {}},
      // A short run after a full literal group fills it up and opens the group in front.
      {"pair taken back into 126 literals", concat(hex({0, 1, 1}), counting(2, 126)),
       concat(hex({0x02, 0, 1, 0x7F, 1}), counting(2, 126))},
  };
}

TEST(GxPack, PacksFromTheEndAsTheExamplesShow) {
  for (const PackCase& c : pack_cases()) {
    SCOPED_TRACE(c.name);
    // The packed bytes are compared exactly, since many other groupings would unpack to the same
    // data.
    EXPECT_EQ(gx_pack(c.raw), c.packed);
    EXPECT_EQ(unpack(c.packed, c.raw.size()), c.raw);
  }
}

TEST(GxUnpack, GroupsAsTheExamplesShow) {
  // These cases include groups that the packer does not write, such as a count of 0 or a repeat of
  // one, which the unpacker must still take. In the last case the second literal byte is missing,
  // and it and what follows come out as 0.
  struct Case {
    const char* name;
    Bytes packed;
    Bytes raw;
  };
  const Case cases[] = {
      {"repeat then literal", hex({0x84, 5, 0x01, 7}), hex({5, 5, 5, 5, 7})},
      {"literal", hex({0x03, 1, 2, 3}), hex({1, 2, 3})},
      {"127 repeats", hex({0xFF, 9}), run(9, 127)},
      // The count is 8 bits: 0 counts down through 255.
      {"literal count 0", concat(hex({0x00}), counting(0, 256)), counting(0, 256)},
      {"repeat count 0", hex({0x80, 6, 0x01, 8}), concat(run(6, 256), hex({8}))},
      // A repeat group steps past its data byte, also after one copy.
      {"repeat of one", hex({0x81, 4, 0x81, 5}), hex({4, 5})},
      {"beyond the stream", hex({0x02, 1}), hex({1, 0, 0, 0, 0})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(unpack(c.packed, c.raw.size()), c.raw);
  }
}

// Streams with runs of every length around the group limits, literal stretches and short runs.
Bytes random_stream(std::mt19937& random, size_t length) {
  // Kind 0 adds a run of 120 to 259 bytes, across the group limits; kind 1 adds 2 to 4 equal
  // bytes, where a run and a literal compete; the other three kinds add up to 199 random bytes.
  // Run values are just 0 to 3, so neighbouring runs often merge.
  Bytes raw;
  while (raw.size() < length) {
    const uint32_t kind = random() % 5;
    const uint8_t v = uint8_t(random() % 4);
    if (kind == 0) raw.insert(raw.end(), 120 + random() % 140, v);
    else if (kind == 1) raw.insert(raw.end(), 2 + random() % 3, v);
    else
      for (uint32_t n = random() % 200; n > 0; --n) raw.push_back(uint8_t(random()));
  }
  // The last piece usually overshoots, so the stream is cut to the length asked for.
  raw.resize(length);
  return raw;
}

TEST(GxPack, RandomStreamsComeBackAndUseOnlyTheWrittenCounts) {
  // The fixed seed gives the same streams on each run, so a failure can be repeated.
  std::mt19937 random(1234);
  for (int i = 0; i < 300; ++i) {
    const Bytes raw = random_stream(random, random() % 3000);
    const Bytes packed = gx_pack(raw);
    ASSERT_EQ(unpack(packed, raw.size()), raw);
    // This walks from control byte to control byte: a repeat group takes 2 bytes, a literal group
    // 1 plus its count. Landing exactly on the end shows that no group is cut short.
    size_t at = 0;
    while (at < packed.size()) {
      const uint8_t control = packed[at];
      const uint8_t count = control & 0x7F;
      ASSERT_GE(count, (control & 0x80) ? 2 : 1);
      at += (control & 0x80) ? 2 : 1 + count;
    }
    ASSERT_EQ(at, packed.size());
    // The worst case is one control byte per 127 literals plus a little at the front: 130
    // different bytes pack to 132, within the limit of 130 + 1 + 2.
    ASSERT_LE(packed.size(), raw.size() + raw.size() / 127 + 2);
  }
}

TEST(GxModeTable, RowsOfTheModeBytes) {
  struct Case {
    uint8_t mode;
    GxLayout layout;
    uint16_t segment, bytes, lines, offset_of_line_5;
    size_t planes;
    bool palette;
  };
  const Case cases[] = {
      {0x00, GxLayout::Text, 0xB800, 0, 0, 0, 0, false},
      {0x03, GxLayout::Text, 0xB800, 0, 0, 0, 0, false},
      {0x07, GxLayout::Banked, 0xB800, 80, 200, 0x2000 + 160, 1, false},
      {0x08, GxLayout::Banked, 0xB800, 90, 348, 0x2000 + 90, 1, false},
      {0x09, GxLayout::Planar, 0xA000, 80, 350, 400, 2, false},
      {0x0A, GxLayout::Planar, 0xA000, 40, 200, 200, 4, false},
      {0x0B, GxLayout::Planar, 0xA000, 80, 200, 400, 4, false},
      {0x0C, GxLayout::Planar, 0xA000, 80, 350, 400, 2, true},
      {0x13, GxLayout::Planar, 0xA000, 80, 350, 400, 4, true},
      {0xFF, GxLayout::Planar, 0xA000, 80, 350, 400, 4, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.mode));
    const GxModeRow& row = gx_mode_row(c.mode);
    EXPECT_EQ(row.layout, c.layout);
    EXPECT_EQ(row.segment, c.segment);
    EXPECT_EQ(row.planes.size(), c.planes);
    EXPECT_EQ(row.palette_first, c.palette);
    if (c.layout == GxLayout::Text) {
      EXPECT_EQ(row.cells, c.mode < 2 ? 1000 : 2000);
      // Text rows are described by their number of cells, so the line fields are not compared.
      continue;
    }
    EXPECT_EQ(row.bytes_per_line, c.bytes);
    EXPECT_EQ(row.lines, c.lines);
    EXPECT_EQ(row.line_offset(5), c.offset_of_line_5);
  }
  // One flag bit per byte of a line, rounded up: 90 bytes need 12 flag bytes and 40 bytes need 5.
  EXPECT_EQ(gx_mode_row(0x08).flag_bytes(), 12);
  EXPECT_EQ(gx_mode_row(0x0A).flag_bytes(), 5);
}

// ---------------------------------------------------------------------------------------------
// Files over the modelled PC

// A plane stream made the plain way: line 0, then flag bytes and changed bytes per line.
Bytes plane_stream(const std::vector<Bytes>& lines) {
  Bytes out = lines[0];
  for (size_t y = 1; y < lines.size(); ++y) {
    Bytes flags((lines[y].size() + 7) / 8), changed;
    for (size_t i = 0; i < lines[y].size(); ++i) {
      if (lines[y][i] == lines[y - 1][i]) continue;
      flags[i / 8] |= uint8_t(0x80 >> (i % 8));
      changed.push_back(lines[y][i]);
    }
    out = concat(concat(out, flags), changed);
  }
  return out;
}

// Lines that change a few bytes from one to the next, distinct per seed: streams small enough
// for the writer in every mode.
std::vector<Bytes> plane_lines(uint32_t seed, size_t bytes, size_t lines) {
  // Each line is a copy of the one above with at most three bytes rewritten. For 350 lines of 80
  // bytes a plane stream is then at most 80 + 349 * (10 + 3) = 4,617 bytes, so four planes stay
  // far below 64 KB.
  std::mt19937 random(seed);
  std::vector<Bytes> out(1, Bytes(bytes));
  for (uint8_t& b : out[0]) b = uint8_t(random());
  for (size_t y = 1; y < lines; ++y) {
    Bytes line = out.back();
    for (int k = random() % 4; k > 0; --k) line[random() % bytes] = uint8_t(random());
    out.push_back(line);
  }
  return out;
}

// The header stays unpacked. Palette bytes, where a mode has them, belong at the front of raw,
// because they are packed together with the planes.
Bytes gx_file(uint8_t kind, uint8_t mode, uint8_t colour_select, const Bytes& raw) {
  return concat(hex({kind, mode, colour_select}), gx_pack(raw));
}

// What a planar screen keeps in plane p at plane address a.
uint8_t plane_byte(platform::Machine& pc, int plane, uint32_t address) {
  // This reads the adapter directly, without changing the read map select that one of the tests
  // checks. The cast throws std::bad_cast if the adapter is not a Vga.
  return dynamic_cast<platform::Vga&>(pc.adapter()).plane_byte(plane, address);
}

// The lines x 80 bytes of each plane that the last row of the mode table stores.
std::vector<Bytes> stored_planes(platform::Machine& pc, size_t lines = 350) {
  std::vector<Bytes> planes(4, Bytes(lines * 80));
  for (int p = 0; p < 4; ++p)
    for (uint32_t a = 0; a < planes[p].size(); ++a) planes[p][a] = plane_byte(pc, p, a);
  return planes;
}

// The fixture puts known contents into video memory, calls GXSAVE or GXREST by name and reads
// memory back. Tests that need another adapter call boot before set_mode.
class Gx : public testing::PictureTest {
 protected:
  bool save(const std::string& name = "BILD.GX1") { return call(GXSAVE, name); }
  bool restore(const std::string& name = "BILD.GX1") { return call(GXREST, name); }

  // Puts lines into the memory of a mode byte's layout, each plane through its map mask.
  void put_planes(uint8_t mode_byte, const std::vector<std::vector<Bytes>>& planes) {
    // Sequencer register 2, the map mask, sends each write to plane p alone. Planes that are not
    // passed keep their contents, and lines beyond the row's own count are written too, which mode
    // 0x12 uses for its 480 lines.
    const GxModeRow& row = gx_mode_row(mode_byte);
    for (size_t p = 0; p < planes.size(); ++p) {
      if (row.layout == GxLayout::Planar) {
        pc().out(0x3C4, 2);
        pc().out(0x3C5, uint8_t(1 << p));
      }
      for (uint16_t y = 0; y < planes[p].size(); ++y)
        pc().memory().write(row.segment, row.line_offset(y), planes[p][y]);
    }
    // This opens all four planes again. It sends only the data byte and relies on the loop having
    // left index 2 selected, so planes must not be empty.
    if (row.layout == GxLayout::Planar) pc().out(0x3C5, 0x0F);
  }
  // Each plane gets its own seed, so planes that are swapped or written twice show up in a
  // comparison.
  std::vector<std::vector<Bytes>> random_planes(uint32_t seed, size_t count, size_t bytes, size_t lines) {
    std::vector<std::vector<Bytes>> planes;
    for (size_t p = 0; p < count; ++p) planes.push_back(plane_lines(seed + uint32_t(p), bytes, lines));
    return planes;
  }

  // The low byte of each word is the character and the high byte the attribute. Cell 300 gets 2101
  // = 0x0835: character 0x35, attribute 0x08.
  void fill_text(uint16_t cells) {
    for (uint16_t i = 0; i < cells; ++i) pc().memory().write16(0xB800, uint16_t(2 * i), uint16_t((i * 7 + 1) & 0xFFFF));
  }
  // This reads as the processor would, so in a planar mode the result depends on the plane
  // selected for reading.
  Bytes video(uint16_t segment, uint16_t offset, size_t count) {
    Bytes b(count);
    pc().memory().read(segment, offset, b);
    return b;
  }
  // The BIOS data area holds at 0040:00A8 a far pointer to the save pointer table; the table's
  // second entry, at offset 4, points to the dynamic save area.
  platform::FarPtr dynamic_save_area() {
    const platform::FarPtr table = pc().memory().read_far(0x40, 0xA8);
    return pc().memory().read_far(table.seg, uint16_t(table.off + 4));
  }
};

// The reader

TEST_F(Gx, TextScreenIsCharactersThenAttributes) {
  set_mode(0x03);
  const Bytes characters = counting(0x20, 2000), attributes = counting(0x91, 2000);
  // Neither kind byte nor any other is checked: the mode byte alone decides.
  for (uint8_t kind : {kGxTextKind, kGxGraphicsKind, uint8_t{0x00}, uint8_t{0x5A}}) {
    SCOPED_TRACE(int(kind));
    // Cleared for each kind, as the screen restored for the kind before would otherwise satisfy
    // the checks. The two bytes after the 4,000 are left alone to show where the reader stops.
    pc().memory().fill(0xB800, 0, 0, 4000);
    write_file("BILD.GX1", gx_file(kind, 0x03, 0, concat(characters, attributes)));
    ASSERT_TRUE(restore());
    const Bytes screen = video(0xB800, 0, 4000);
    for (size_t i = 0; i < 2000; ++i) {
      ASSERT_EQ(screen[2 * i], characters[i]) << i;
      ASSERT_EQ(screen[2 * i + 1], attributes[i]) << i;
    }
    EXPECT_EQ(video(0xB800, 4000, 2), hex({0x20, 0x07}));  // the mode set's blank
  }
}

TEST_F(Gx, FortyColumnTextIsAThousandCells) {
  set_mode(0x01);
  // 1,000 cells are 2,000 bytes; the 0xEE behind them must survive.
  pc().memory().fill(0xB800, 0, 0xEE, 4000);
  write_file("BILD.GX1", gx_file(kGxTextKind, 0x01, 0, concat(run(0x41, 1000), run(0x1E, 1000))));
  ASSERT_TRUE(restore());
  EXPECT_EQ(video(0xB800, 0, 2000), repeat(hex({0x41, 0x1E}), 1000));
  EXPECT_EQ(video(0xB800, 2000, 2), hex({0xEE, 0xEE}));
}

TEST_F(Gx, ModeByteSevenIsTwoBanksAtB800) {
  boot(Profile::Cga);
  set_mode(0x04);
  const std::vector<Bytes> lines = plane_lines(7, 80, 200);
  write_file("BILD.GX1", gx_file(kGxGraphicsKind, 0x07, 0x40, plane_stream(lines)));
  ASSERT_TRUE(restore());
  for (uint16_t y = 0; y < 200; ++y)
    ASSERT_EQ(video(0xB800, uint16_t(0x2000 * (y % 2) + 80 * (y / 2)), 80), lines[y]) << y;
}

// Ninety bytes take twelve flag bytes; bytes 88 and 89 are bits 7 and 6 of the last one. On a
// card in graphics the lines go to the shown page 0; in text (page 1 mapped all the same) to B800.
TEST_F(Gx, ModeByteEightHasTwelveFlagBytes) {
  std::vector<Bytes> lines(348, counting(1, 90));
  for (size_t y = 1; y < lines.size(); ++y) {
    lines[y] = lines[y - 1];
    lines[y][88 - (y + 2) % 3] = uint8_t(y);
    lines[y][89] = uint8_t(y * 3);
  }
  const Bytes stream = plane_stream(lines);
  ASSERT_EQ(slice(stream, 90, 12), hex({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xC0}));
  for (const bool graphics : {true, false}) {
    SCOPED_TRACE(graphics ? "graphics" : "text");
    boot(Profile::Hercules);
    if (graphics) set_mode(0x07);
    else pc().out(0x3BF, 0x03);  // page 1 mapped at B800 in text mode
    write_file("BILD.GX1", gx_file(kGxGraphicsKind, 0x08, 0, stream));
    ASSERT_TRUE(restore());
    auto& card = dynamic_cast<platform::Hercules&>(pc().adapter());
    const uint32_t page = graphics ? 0 : 0x8000;
    for (uint32_t y = 0; y < 348; ++y) {
      const uint32_t at = page + 0x2000 * (y % 4) + 90 * (y / 4);
      ASSERT_EQ(Bytes(card.vram().begin() + at, card.vram().begin() + at + 90), lines[y]) << y;
    }
    // This is the page that was not written. It is checked for graphics, where the mode set has
    // left it zero.
    const auto other = card.vram().begin() + (0x8000 - page);
    if (graphics) { EXPECT_EQ(std::count(other, other + 0x8000, 0), 0x8000); }
  }
}

TEST_F(Gx, PaletteBytesAreUnpackedAndPassedOver) {
  set_mode(0x12);
  for (uint8_t i = 0; i < 16; ++i) set_palette_register(i, uint8_t(63 - i));
  const auto registers = palette_registers();
  const auto planes = random_planes(12, 4, 80, 350);
  // The registers hold 63 down to 48, so a palette byte of 0x2A that reached one of them would be
  // noticed.
  Bytes raw = run(0x2A, kGxPaletteBytes);
  for (const auto& lines : planes) raw = concat(raw, plane_stream(lines));
  write_file("BILD.GX1", gx_file(kGxGraphicsKind, 0x12, 0x40, raw));
  ASSERT_TRUE(restore());
  EXPECT_EQ(palette_registers(), registers);
  for (int p = 0; p < 4; ++p)
    for (uint32_t y = 0; y < 350; ++y)
      for (uint32_t x = 0; x < 80; ++x) ASSERT_EQ(plane_byte(pc(), p, 80 * y + x), planes[p][y][x]) << p << " " << y;
  auto& vga = dynamic_cast<platform::Vga&>(pc().adapter());
  EXPECT_EQ(vga.seq(2), 0x08);  // the map mask stays at the last plane
}

TEST_F(Gx, TwoPlaneRowsFillPlanePairs) {
  for (uint8_t mode_byte : {uint8_t{0x09}, uint8_t{0x0C}}) {
    SCOPED_TRACE(int(mode_byte));
    set_mode(0x10);
    const auto planes = random_planes(mode_byte, 2, 80, 350);
    // The row for 0x0C expects palette bytes before the planes and the row for 0x09 does not;
    // bytes in the wrong place would shift everything behind them.
    Bytes raw = mode_byte == 0x0C ? run(1, kGxPaletteBytes) : Bytes{};
    for (const auto& lines : planes) raw = concat(raw, plane_stream(lines));
    write_file("BILD.GX1", gx_file(kGxGraphicsKind, mode_byte, 0x40, raw));
    ASSERT_TRUE(restore());
    // The first stored plane must be in planes 0 and 1 and the second in planes 2 and 3, hence p /
    // 2. The mask left behind, 0x0C, is that second pair.
    for (int p = 0; p < 4; ++p)
      for (uint32_t y = 0; y < 350; y += 7)
        for (uint32_t x = 0; x < 80; ++x)
          ASSERT_EQ(plane_byte(pc(), p, 80 * y + x), planes[p / 2][y][x]) << p << " " << y;
    EXPECT_EQ(dynamic_cast<platform::Vga&>(pc().adapter()).seq(2), 0x0C);
  }
}

TEST_F(Gx, ShortFileDeliversZeros) {
  set_mode(0x12);
  pc().memory().fill(0xA000, 0, 0xFF, 28000);  // all four planes
  const auto planes = random_planes(3, 4, 80, 350);
  Bytes raw = run(0, kGxPaletteBytes);
  for (const auto& lines : planes) raw = concat(raw, plane_stream(lines));
  Bytes file = gx_file(kGxGraphicsKind, 0x12, 0x40, raw);
  // Cut inside plane 0: the rest of its lines keep what they had, planes 1-3 become zero.
  file.resize(16 + 3 + 80 + 2);
  write_file("BILD.GX1", file);
  ASSERT_TRUE(restore());
  const std::vector<Bytes> stored = stored_planes(pc());
  EXPECT_EQ(slice(stored[0], 0, 80), slice(planes[0][0], 0, 80));
  for (int p = 1; p < 4; ++p) EXPECT_EQ(stored[p], Bytes(28000, 0)) << p;

  write_file("EMPTY.GX1", {});
  // A value other than 0 is set first, so that the 0 found at the end must have come from reading
  // the empty file.
  formats::set_gx_colour_select(pc(), 0x55);
  set_mode(0x01);
  pc().memory().fill(0xB800, 0, 0x77, 2002);
  ASSERT_TRUE(restore("EMPTY.GX1"));  // mode byte 0: 1000 zero words
  EXPECT_EQ(video(0xB800, 0, 2002), concat(Bytes(2000, 0), hex({0x77, 0x77})));
  EXPECT_EQ(formats::gx_colour_select(pc()), 0);
}

// Literal groups carry the unpacker past the 65,535 bytes that one read takes: what lies beyond
// reads as 0 and nothing outside the work buffer is touched.
TEST_F(Gx, StreamBeyondOneReadReadsAsZero) {
  set_mode(0x12);
  pc().memory().fill(0xA000, 0, 0xFF, 28000);
  std::vector<std::vector<Bytes>> planes;
  for (int p = 0; p < 4; ++p) {
    std::vector<Bytes> lines;
    // Each line is the one above plus 1, so all ten flag bytes are 0xFF and all 80 bytes follow.
    // That packs to about 83 bytes a line, or some 29,000 a plane.
    for (uint32_t y = 0; y < 350; ++y) lines.push_back(counting(y + uint32_t(p) * 80 + 1, 80));  // every byte changes
    planes.push_back(lines);
  }
  Bytes raw = run(0, kGxPaletteBytes);
  for (const auto& lines : planes) raw = concat(raw, plane_stream(lines));
  const Bytes file = gx_file(kGxGraphicsKind, 0x12, 0x40, raw);
  ASSERT_GT(file.size(), 0x10000u + 0x8000);
  write_file("BILD.GX1", file);
  ASSERT_TRUE(restore());
  const std::vector<Bytes> stored = stored_planes(pc());
  // Planes 0 and 1 lie within the first 65,535 bytes of the file and must be right. Plane 2 is
  // where the data ends and is not compared; plane 3 lies wholly beyond.
  for (int p = 0; p < 2; ++p)
    for (uint32_t y = 0; y < 350; ++y) ASSERT_EQ(slice(stored[p], 80 * y, 80), planes[p][y]) << p << " " << y;
  EXPECT_EQ(stored[3], Bytes(28000, 0));
}

// Any bytes after any mode byte: the reader finishes, in every layout, on every adapter.
TEST_F(Gx, ArbitraryFilesAreRestoredWithoutFault) {
  std::mt19937 random(17);
  for (Profile profile : {Profile::Svga, Profile::Cga, Profile::Hercules}) {
    boot(profile);
    set_mode(profile == Profile::Cga ? 0x04 : profile == Profile::Hercules ? 0x07 : 0x12);
    for (int mode = 0; mode < 256; mode += profile == Profile::Svga ? 1 : 5) {
      Bytes file(random() % 6000);
      // About a third of the bytes are 0x80 to 0x83, repeat groups with counts 0 to 3, so that the
      // unusual count 0 comes up often.
      for (uint8_t& b : file) b = uint8_t(random() % 3 ? random() : 0x80 | (random() % 4));
      // Files of 0 or 1 bytes have no mode byte and stay as they are, which tests the reader on a
      // missing header too.
      if (file.size() > 1) file[1] = uint8_t(mode);
      write_file("ANY.GX1", file);
      ASSERT_TRUE(restore("ANY.GX1")) << mode;
    }
    EXPECT_EQ(pc().dos().open_files(), 0);
  }
}

TEST_F(Gx, ReaderFailuresTouchNothing) {
  set_mode(0x12);
  pc().memory().fill(0xA000, 0, 0x5A, 100);
  const uint16_t free_before = largest_free_block();
  EXPECT_FALSE(restore("NONE.GX1"));

  write_file("BILD.GX1", gx_file(kGxGraphicsKind, 0x12, 0x13, run(0, 2000)));
  // Too little memory is left for the work buffer. The colour select must still be 0x40 and not
  // the file's 0x13, so a failed restore may not take over anything from the file.
  pc().dos().set_memory_top(uint16_t(platform::Dos::kArenaStart + 0x0800));
  EXPECT_FALSE(restore());
  EXPECT_EQ(pc().dos().open_files(), 0);
  EXPECT_EQ(formats::gx_colour_select(pc()), 0x40);
  EXPECT_EQ(video(0xA000, 0, 100), run(0x5A, 100));
  pc().dos().set_memory_top(platform::Dos::kMemoryTop);

  // The same file restores once the memory is back, which shows that the shortage was the cause.
  // The largest free block must be as before, so the work buffer has been released.
  EXPECT_TRUE(restore());
  EXPECT_EQ(largest_free_block(), free_before);
  EXPECT_EQ(pc().dos().open_files(), 0);
}

// The writer

TEST_F(Gx, TextScreenIsSavedAsCharactersThenAttributes) {
  set_mode(0x03);
  fill_text(2000);
  ASSERT_TRUE(save());
  const Bytes file = read_file("BILD.GX1");
  ASSERT_GE(file.size(), 3u);
  EXPECT_EQ(file[0], kGxTextKind);
  EXPECT_EQ(file[1], 0x03);
  GxUnpacker unpacker(file, kGxHeaderSize);
  Bytes raw(4000);
  unpacker.next(raw);
  // Ending exactly at the file's size shows that nothing follows the 4,000 bytes.
  EXPECT_EQ(unpacker.position(), file.size());
  for (uint16_t i = 0; i < 2000; ++i) {
    ASSERT_EQ(raw[i], uint8_t(i * 7 + 1)) << i;
    ASSERT_EQ(raw[2000 + i], uint8_t((i * 7 + 1) >> 8)) << i;
  }
}

// Mode 0x12 falls into the last row: palette bytes, then four planes of 80 bytes a line; the
// 480-line modes keep every line of their screen.
TEST_F(Gx, Mode12IsStoredAsPaletteAndFourPlanesOfAll480Lines) {
  for (uint8_t mode : {uint8_t{0x12}, uint8_t{0x11}}) {
    SCOPED_TRACE(int(mode));
    set_mode(mode);
    if (mode == 0x12)
      for (uint8_t i = 0; i < 16; ++i) set_palette_register(i, uint8_t(0x20 + i));
    put_planes(mode, random_planes(40, 4, 80, 480));
    ASSERT_TRUE(save());
    const Bytes file = read_file("BILD.GX1");
    EXPECT_EQ(slice(file, 0, 3), hex({kGxGraphicsKind, mode, 0x40}));

    GxUnpacker unpacker(file, kGxHeaderSize);
    Bytes palette(16);
    unpacker.next(palette);
    if (mode == 0x12) {
      EXPECT_EQ(palette, counting(0x20, 16));
    }
    const std::vector<Bytes> planes = stored_planes(pc(), 480);
    for (int p = 0; p < 4; ++p) {
      Bytes line(80);
      unpacker.next(line);
      ASSERT_EQ(line, slice(planes[p], 0, 80));
      for (uint32_t y = 1; y < 480; ++y) {
        Bytes flags(10);
        unpacker.next(flags);
        for (size_t i = 0; i < 80; ++i)
          if (flags[i / 8] & (0x80 >> (i % 8))) line[i] = unpacker.next();
        ASSERT_EQ(line, slice(planes[p], 80 * y, 80)) << p << " " << y;
      }
    }
    EXPECT_EQ(unpacker.position(), file.size());
    EXPECT_EQ(dynamic_cast<platform::Vga&>(pc().adapter()).gc(4), 3);  // read map select at the last plane
  }
}

// Every other mode from 0x0D up keeps 350 lines of 80 bytes, whatever its screen has.
TEST_F(Gx, OtherPlanarModesStore350Lines) {
  for (uint8_t mode : {uint8_t{0x0D}, uint8_t{0x10}, uint8_t{0x13}}) {
    SCOPED_TRACE(int(mode));
    set_mode(mode);
    EXPECT_EQ(gx_saved_row(mode).lines, 350);
    ASSERT_TRUE(save());
    const Bytes file = read_file("BILD.GX1");
    EXPECT_EQ(gx_stream_end(file, gx_mode_row(mode)), file.size());
    EXPECT_EQ(gx_file_row(file).lines, 350);
  }
}

// A 480-line file fills the whole screen of mode 0x12; a 350-line file (what earlier files and
// every other writer of the layout hold) reads as it always did, and leaves lines 350 to 479
// as they were.
TEST_F(Gx, TheLinesAStreamHoldsAreRestored) {
  const auto file_of = [&](const std::vector<std::vector<Bytes>>& planes, const Bytes& after = {}) {
    Bytes raw = run(0, kGxPaletteBytes);
    for (const auto& lines : planes) raw = concat(raw, plane_stream(lines));
    return concat(gx_file(kGxGraphicsKind, 0x12, 0x40, raw), after);
  };
  const auto tall = random_planes(60, 4, 80, 480);
  const auto short_planes = random_planes(70, 4, 80, 350);
  struct Case {
    const char* name;
    Bytes file;
    size_t lines;
    const std::vector<std::vector<Bytes>>* planes;
  } cases[] = {
      {"480 lines", file_of(tall), 480, &tall},
      {"350 lines", file_of(short_planes), 350, &short_planes},
      {"350 lines and bytes after them", file_of(short_planes, counting(1, 300)), 350, &short_planes},
      // Not exactly 480 lines: read by the row's 350, as a reader of 350 lines reads it.
      {"480 lines and bytes after them", file_of(tall, hex({0x01, 0x00})), 350, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set_mode(0x12);
    pc().memory().fill(0xA000, 0, 0x5A, 38400);  // all four planes
    write_file("BILD.GX1", c.file);
    EXPECT_EQ(gx_file_row(c.file).lines, c.lines);
    ASSERT_TRUE(restore());
    const std::vector<Bytes> stored = stored_planes(pc(), 480);
    for (int p = 0; p < 4; ++p) {
      for (uint32_t y = 0; y < 480; ++y) {
        const Bytes line = slice(stored[p], 80 * y, 80);
        if (y >= c.lines) {
          ASSERT_EQ(line, run(0x5A, 80)) << p << " " << y;
        } else if (c.planes) {
          ASSERT_EQ(line, (*c.planes)[p][y]) << p << " " << y;
        }
      }
    }
  }
  // The 350 lines of the last case are what the older reader took: the first 350 of plane 0.
  set_mode(0x12);
  write_file("BILD.GX1", file_of(tall, hex({0x01, 0x00})));
  ASSERT_TRUE(restore());
  const std::vector<Bytes> stored = stored_planes(pc());
  for (uint32_t y = 0; y < 350; ++y) ASSERT_EQ(slice(stored[0], 80 * y, 80), tall[0][y]) << y;
}

TEST_F(Gx, EqualLinesPackIntoRepeatGroups) {
  set_mode(0x10);
  std::vector<std::vector<Bytes>> planes;
  for (int p = 0; p < 4; ++p) planes.push_back(std::vector<Bytes>(350, counting(size_t(p) * 80, 80)));
  put_planes(0x10, planes);
  ASSERT_TRUE(save());
  const Bytes file = read_file("BILD.GX1");
  // Each plane: its line 0 as a literal, then 3,490 zero flag bytes in groups of up to 127.
  EXPECT_LE(file.size(), 3u + 17 + 4 * (81 + 2 * 28));
  GxUnpacker unpacker(file, kGxHeaderSize);
  Bytes raw(16 + 4 * (80 + 3490));
  unpacker.next(raw);
  EXPECT_EQ(unpacker.position(), file.size());
  EXPECT_EQ(slice(raw, 16 + 80, 3490), Bytes(3490, 0));
}

TEST_F(Gx, RawStreamOverTheWorkBufferSavesNothing) {
  set_mode(0x12);
  fill_screen(5);
  write_file("OLD.GX1", hex({1, 2, 3}));
  const uint16_t free_before = largest_free_block();
  // The save has to fail before a file is created or replaced, so it is tried with a new name and
  // with the name of an existing file.
  EXPECT_FALSE(save("NEW.GX1"));
  EXPECT_FALSE(exists("NEW.GX1"));
  EXPECT_FALSE(save("OLD.GX1"));
  EXPECT_EQ(read_file("OLD.GX1"), hex({1, 2, 3}));
  EXPECT_EQ(largest_free_block(), free_before);
  EXPECT_EQ(pc().dos().open_files(), 0);
}

// A raw stream that fits but hardly packs: header and packed stream would pass the 65,535 bytes
// that one DOS write (and the reader's one read) can move.
TEST_F(Gx, PackedStreamOverOneWriteSavesNothing) {
  set_mode(0x10);
  std::mt19937 random(99);
  std::vector<std::vector<Bytes>> planes(4);
  Bytes raw(16);       // the palette bytes
  // Palette, first lines and flags take 16 + 4 * (80 + 3,490) = 14,296 bytes. The 1,396 later
  // lines with 36 changes each add 50,256, and one more change in 848 of them brings the total to
  // 65,400.
  size_t extra = 848;  // lines with 37 changed bytes instead of 36: a raw stream of 65,400 bytes
  for (auto& lines : planes) {
    lines.push_back(Bytes(80));
    for (uint8_t& b : lines[0]) b = uint8_t(random());
    for (int y = 1; y < 350; ++y) {
      Bytes line = lines.back();
      // A shuffled list of positions gives distinct places to change. Adding 1 to 255 modulo 256
      // never gives the old value back, so each line has exactly the number of changes asked for.
      std::vector<size_t> at(80);
      std::iota(at.begin(), at.end(), 0);
      std::shuffle(at.begin(), at.end(), random);
      const size_t changes = 36 + (extra > 0 ? (--extra, 1) : 0);
      for (size_t k = 0; k < changes; ++k) line[at[k]] = uint8_t(line[at[k]] + 1 + random() % 255);
      lines.push_back(line);
    }
    raw = concat(raw, plane_stream(lines));
  }
  // These two checks guard the setup: the raw stream has its planned size, and it is the packed
  // stream that is too long. Otherwise save could fail for another reason.
  ASSERT_EQ(raw.size(), 65400u);
  ASSERT_GT(gx_pack(raw).size(), kGxMaxPackedStream);
  put_planes(0x10, planes);
  EXPECT_FALSE(save());
  EXPECT_EQ(read_file("BILD.GX1"), Bytes{});
}

// Without the DOS memory of its work buffer the writer saves nothing.
TEST_F(Gx, WithoutItsWorkBufferNothingIsSaved) {
  set_mode(0x03);
  fill_text(2000);
  pc().dos().set_memory_top(uint16_t(platform::Dos::kArenaStart + 0x0800));
  EXPECT_FALSE(save("NEW.GX1"));
  EXPECT_EQ(read_file("NEW.GX1"), Bytes{});
  EXPECT_EQ(pc().dos().open_files(), 0);
}

// The palette's three sources, in order.
TEST_F(Gx, PaletteFromTheDynamicSaveArea) {
  set_mode(0x10);
  const platform::FarPtr area = dynamic_save_area();
  ASSERT_FALSE(area.is_null());
  // The area is written directly and the palette registers are left alone, so these values can
  // reach the file only from the save area. It holds 17 bytes, the last for the border colour, and
  // the file takes the first 16.
  pc().memory().write(area.seg, area.off, counting(0x30, 17));  // what the BIOS would have set
  ASSERT_TRUE(save());
  EXPECT_EQ(unpack(read_file("BILD.GX1"), 16, kGxHeaderSize), counting(0x30, 16));
}

TEST_F(Gx, PaletteWithoutASaveArea) {
  // Each case removes the save area, through the table pointer or through the entry in the table,
  // and names the palette expected from the source that is left.
  struct Case {
    const char* name;
    Profile profile;
    bool mouse_driver;
    bool null_table;  // else only the table's dynamic save area entry is null
    Bytes stored;
  };
  const Bytes set = counting(0x11, 16);
  const Bytes fallback(kGxDefaultPalette.begin(), kGxDefaultPalette.begin() + 16);
  const Case cases[] = {
      {"register interface", Profile::Vga, true, true, set},
      {"register interface, table entry null", Profile::Svga, true, false, set},
      // Without a save area the EGA's driver knows no values: all zero means no answer.
      {"register interface answers zeros", Profile::Ega, true, false, fallback},
      {"no mouse driver", Profile::Vga, false, true, fallback},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a machine with its own options, so it builds one and calls GXSAVE directly
    // instead of using the fixture's PC.
    platform::MachineOptions o = platform::Machine::options_for(c.profile);
    o.dos_root = dir();
    o.mouse_driver = c.mouse_driver;
    platform::Machine machine(o);
    platform::Regs r;
    r.ax = 0x0010;
    machine.int10(r);
    for (uint8_t i = 0; i < 16; ++i) {
      // INT 10h function 0x1000 sets one palette register: its number goes in BL and the value in
      // BH. The values are 0x11 to 0x20, so a real answer cannot be mistaken for all zeros.
      r.ax = 0x1000;
      r.bl = i;
      r.bh = set[i];
      machine.int10(r);
    }
    const platform::FarPtr table = machine.memory().read_far(0x40, 0xA8);
    // The area is taken away after the registers are set, so the BIOS cannot fill it again and the
    // writer has to look elsewhere. The table's address was read before, as the second branch
    // needs it.
    if (c.null_table) machine.memory().write_far(0x40, 0xA8, {});
    else machine.memory().write_far(table.seg, uint16_t(table.off + 4), {});
    const platform::Value name{std::string("PAL.GX1")};
    ASSERT_TRUE(GXSAVE(machine, platform::Args(&name, 1)));
    EXPECT_EQ(unpack(read_file("PAL.GX1"), 16, kGxHeaderSize), c.stored);
  }
}

TEST_F(Gx, ColourSelectByteIsKeptBetweenCalls) {
  set_mode(0x04);
  ASSERT_TRUE(save("FIRST.GX1"));
  EXPECT_EQ(read_file("FIRST.GX1")[2], 0x40);  // no GX file read yet

  write_file("READ.GX1", gx_file(kGxGraphicsKind, 0x04, 0x17, plane_stream(plane_lines(1, 80, 200))));
  // The byte is kept by the PC and not by the screen: it comes from a file of mode byte 4 and is
  // still written after a change to mode 0x12.
  ASSERT_TRUE(restore("READ.GX1"));
  set_mode(0x12);
  ASSERT_TRUE(save("SECOND.GX1"));
  EXPECT_EQ(read_file("SECOND.GX1")[2], 0x17);

  // A text file's byte 2 is taken too, though a text screen does not use it.
  write_file("TEXT.GX1", gx_file(kGxTextKind, 0x03, 0x9C, run(0x20, 4000)));
  ASSERT_TRUE(restore("TEXT.GX1"));
  set_mode(0x06);
  ASSERT_TRUE(save("THIRD.GX1"));
  EXPECT_EQ(read_file("THIRD.GX1")[2], 0x9C);
}

// Screen -> file -> screen: the memory GX stores comes back.
TEST_F(Gx, RoundTripsRestoreTheStoredMemory) {
  struct Screen {
    uint8_t mode;
    Profile profile;
  };
  const Screen screens[] = {
      {0x01, Profile::Svga}, {0x03, Profile::Svga}, {0x03, Profile::Cga},  {0x04, Profile::Cga},  {0x05, Profile::Cga},
      {0x06, Profile::Cga},  {0x04, Profile::Svga}, {0x06, Profile::Svga}, {0x0D, Profile::Svga}, {0x0E, Profile::Svga},
      {0x0F, Profile::Svga}, {0x10, Profile::Svga}, {0x11, Profile::Svga}, {0x12, Profile::Svga}, {0x13, Profile::Svga},
      {0x0D, Profile::Ega},  {0x10, Profile::Ega},  {0x12, Profile::Vga},
  };
  for (const Screen& s : screens) {
    SCOPED_TRACE(::testing::Message() << "mode 0x" << std::hex << int(s.mode) << " on "
                                      << platform::profile_name(s.profile));
    boot(s.profile);
    set_mode(s.mode);
    const GxModeRow row = gx_saved_row(s.mode);
    const auto capture = [&] {
      if (row.layout == GxLayout::Text) return std::vector<Bytes>{video(0xB800, 0, 4 * size_t{row.cells})};
      if (row.layout == GxLayout::Banked) return std::vector<Bytes>{video(0xB800, 0, 0x4000)};
      if (s.mode == 0x13) return std::vector<Bytes>{video(0xA000, 0, 28000)};  // chain-4: one run of bytes
      return stored_planes(pc(), row.lines);
    };
    if (row.layout == GxLayout::Text) {
      fill_text(row.cells);
    } else if (s.mode == 0x13) {
      for (uint16_t y = 0; y < 350; ++y) pc().memory().write(0xA000, uint16_t(80 * y), plane_lines(y / 40, 80, 1)[0]);
    } else {
      put_planes(s.mode, random_planes(s.mode, row.planes.size() == 1 ? 1 : 4, row.bytes_per_line, row.lines));
    }
    const std::vector<Bytes> before = capture();
    ASSERT_TRUE(save());
    set_mode(s.mode);
    ASSERT_NE(capture(), before);
    ASSERT_TRUE(restore());
    EXPECT_EQ(capture(), before);
  }
}

// The BIOS says mode 7 while a Hercules card shows graphics: what is stored is the shown page 0
// under mode byte 8, and it comes back there; page 1 plays no part.
TEST_F(Gx, HerculesGraphicsStoresTheShownPage) {
  boot(Profile::Hercules);
  set_mode(0x07);
  const std::vector<Bytes> page0 = plane_lines(78, 90, 348);
  for (uint16_t y = 0; y < 348; ++y) pc().memory().write(0xB000, uint16_t(0x2000 * (y % 4) + 90 * (y / 4)), page0[y]);
  // Page 1 is given contents of its own, so a writer that took the wrong page would not give page0
  // as its first line.
  pc().memory().fill(0xB800, 0, 0x81, 0x8000);
  const Bytes before = video(0xB000, 0, 0x8000);
  ASSERT_TRUE(save());
  const Bytes file = read_file("BILD.GX1");
  EXPECT_EQ(slice(file, 0, 3), hex({kGxGraphicsKind, 0x08, 0x40}));
  EXPECT_EQ(unpack(file, 90, kGxHeaderSize), page0[0]);
  set_mode(0x07);
  // Page 1 gets another value than at the save, so the last check shows that restoring neither
  // writes to it nor brings its old bytes back.
  pc().memory().fill(0xB800, 0, 0x42, 0x8000);
  ASSERT_TRUE(restore());
  EXPECT_EQ(video(0xB000, 0, 0x8000), before);
  EXPECT_EQ(video(0xB800, 0, 0x8000), run(0x42, 0x8000));
}

// Files of mode byte 7 saved from a Hercules graphics screen (the two-bank area at B800, page 1)
// come back there as before.
TEST_F(Gx, HerculesFilesOfModeByteSevenRestorePageOne) {
  boot(Profile::Hercules);
  set_mode(0x07);
  // Page 0 is the shown page and gets a fixed value, which must still be there after the restore
  // into page 1.
  pc().memory().fill(0xB000, 0, 0x81, 0x8000);
  const std::vector<Bytes> page1 = plane_lines(77, 80, 200);
  write_file("BILD.GX1", gx_file(kGxGraphicsKind, 0x07, 0x40, plane_stream(page1)));
  ASSERT_TRUE(restore());
  for (uint16_t y = 0; y < 200; ++y)
    ASSERT_EQ(video(0xB800, uint16_t(0x2000 * (y % 2) + 80 * (y / 2)), 80), page1[y]) << y;
  EXPECT_EQ(video(0xB000, 0, 0x8000), run(0x81, 0x8000));
}

}  // namespace
}  // namespace formats
