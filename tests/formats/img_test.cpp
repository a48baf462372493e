// IMG files of the CGA and Hercules graphics screens: the file the writer makes, the reader's
// placement at the file's own stride, the refused modes and short files.
#include <gtest/gtest.h>

#include "formats/img.h"
#include "formats/picture_fixture.h"
#include "support/bytes.h"

namespace formats {
namespace {

using platform::Profile;
using test_support::random_bytes;
using testing::Bytes;
using testing::concat;
using testing::repeat;
using testing::slice;

constexpr char kName[] = "BILD.IMG";

// The screens as the test sees them: lines in banks of 0x2000 bytes.
struct Screen {
  uint16_t segment;
  // Also the data length of a saved record. It has to fit the one-byte count there, which 80 and
  // 90 both do.
  size_t bytes_per_line;
  size_t banks;
  size_t lines;
  size_t area;  // the video memory the screen's layout covers
};
// Each bank leaves a gap after its lines: on the CGA 100 lines of 80 bytes fill 8000 of 8192, on
// the Hercules 87 lines of 90 fill 7830. The gaps belong to the area but to no line.
constexpr Screen kCga{0xB800, 80, 2, 200, 0x4000};
constexpr Screen kHercules{0xB000, 90, 4, 348, 0x8000};

// Big-endian words: 1, 8, 1, 2, 213, 426, then 640 pixels (0x0280) and 200 lines (0x00C8). The
// Hercules header below ends in 720 and 348 in the same way.
const Bytes kCgaHeader{0x00, 0x01, 0x00, 0x08, 0x00, 0x01, 0x00, 0x02, 0x00, 0xD5, 0x01, 0xAA, 0x02, 0x80, 0x00, 0xC8};
const Bytes kHerculesHeader{0x00, 0x01, 0x00, 0x08, 0x00, 0x01, 0x00, 0x02,
                            0x01, 0xAD, 0x03, 0xB1, 0x02, 0xD0, 0x01, 0x5C};

size_t line_offset(const Screen& s, size_t y) { return 0x2000 * (y % s.banks) + s.bytes_per_line * (y / s.banks); }

// A file of records with the given data, each behind the head (first, its length).
Bytes img_file(const Bytes& header, const std::vector<Bytes>& lines, uint8_t first = 0x80) {
  Bytes file = header;
  // The count is one byte, so a line may have at most 255 bytes; a longer one would get a wrong
  // head without any error.
  for (const Bytes& line : lines) file = concat(concat(file, {first, uint8_t(line.size())}), line);
  return file;
}

std::vector<Bytes> random_lines(size_t count, size_t length, uint32_t seed) {
  std::vector<Bytes> lines;
  // Each line has its own seed, so a line put in the wrong place shows up in a comparison.
  for (size_t i = 0; i < count; ++i) lines.push_back(random_bytes(length, seed + uint32_t(i)));
  return lines;
}

// What the reader makes of equally long records on a screen of `banks` banks: record i at
// 0x2000 x (i mod banks) + length x (i div banks), nothing beyond the area, at most `groups`
// groups read.
Bytes placed(Bytes memory, const std::vector<Bytes>& records, size_t banks, size_t groups, size_t length) {
  for (size_t i = 0; i < records.size() && i < banks * groups; ++i) {
    // The step is the nominal length, not the record's own size, so a cut-off last record still
    // starts where a whole one would.
    const size_t at = 0x2000 * (i % banks) + length * (i / banks);
    // Records are laid down in file order, and a later one wins where two overlap. With 90-byte
    // records on two banks, record 182 starts at 90 x 91 = 8190 and runs over the start of bank 1,
    // replacing most of record 1. Record 183 starts at 16382, so only 2 of its bytes fit into
    // 0x4000.
    for (size_t k = 0; k < records[i].size() && at + k < memory.size(); ++k) memory[at + k] = records[i][k];
  }
  return memory;
}

class ImgTest : public testing::PictureTest {
 protected:
  // Booting comes first, since the mode is set on the PC that boot has just started.
  void start(Profile profile, uint16_t mode) {
    boot(profile);
    set_mode(mode);
  }
  Bytes video(uint16_t segment, size_t n) {
    Bytes b(n);
    pc().memory().read(segment, 0, b);
    return b;
  }
  // The two overloads differ only in the integer type of the second argument. A plain int or a
  // uint16_t mode would be ambiguous between them, which is why callers write uint32_t for a seed
  // and uint8_t for a fill value.
  void fill_video(const Screen& s, uint32_t seed) { pc().memory().write(s.segment, 0, random_bytes(s.area, seed)); }
  void fill_video(const Screen& s, uint8_t value) { pc().memory().fill(s.segment, 0, value, s.area); }
  std::vector<Bytes> screen_lines(const Screen& s) {
    const Bytes memory = video(s.segment, s.area);
    std::vector<Bytes> lines;
    // Collects the lines from top to bottom out of their banks. The gaps at the bank ends are left
    // out, so comparisons made with this say nothing about them.
    for (size_t y = 0; y < s.lines; ++y) lines.push_back(slice(memory, line_offset(s, y), s.bytes_per_line));
    return lines;
  }
};

struct SavedScreen {
  const char* name;
  Profile profile;
  uint16_t mode;
  const Screen* screen;
  const Bytes* header;
  // The 16 header bytes plus one record per line: 16 + 200 x (2 + 80) = 16416 and 16 + 348 x (2 +
  // 90) = 32032.
  size_t file_size;
};
const SavedScreen kSavedScreens[] = {
    {"cga mode 4", Profile::Cga, 0x04, &kCga, &kCgaHeader, 16416},
    {"cga mode 5", Profile::Cga, 0x05, &kCga, &kCgaHeader, 16416},
    {"cga mode 6", Profile::Cga, 0x06, &kCga, &kCgaHeader, 16416},
    {"svga mode 4", Profile::Svga, 0x04, &kCga, &kCgaHeader, 16416},
    {"ega mode 6", Profile::Ega, 0x06, &kCga, &kCgaHeader, 16416},
    {"svga mode 6", Profile::Svga, 0x06, &kCga, &kCgaHeader, 16416},
    {"hercules graphics", Profile::Hercules, 0x07, &kHercules, &kHerculesHeader, 32032},
};

TEST_F(ImgTest, SavedFileIsTheTemplateHeaderAndOneBitStringRecordPerLine) {
  for (const SavedScreen& c : kSavedScreens) {
    SCOPED_TRACE(c.name);
    start(c.profile, c.mode);
    fill_video(*c.screen, uint32_t(c.mode));
    ASSERT_TRUE(call(SAVEIMG, kName));
    const Bytes file = read_file(kName);
    ASSERT_EQ(file.size(), c.file_size);
    EXPECT_EQ(slice(file, 0, 16), *c.header);
    const std::vector<Bytes> lines = screen_lines(*c.screen);
    // The two head bytes and the line's data: 82 on the CGA screens, 92 on the Hercules. Record y
    // therefore starts at 16 + record x y.
    const size_t record = 2 + c.screen->bytes_per_line;
    for (size_t y = 0; y < c.screen->lines; ++y) {
      const Bytes head = slice(file, 16 + record * y, 2);
      // ASSERT rather than EXPECT, so that one shifted record does not report every line after it.
      ASSERT_EQ(head, (Bytes{0x80, uint8_t(c.screen->bytes_per_line)})) << "line " << y;
      ASSERT_EQ(slice(file, 16 + record * y + 2, c.screen->bytes_per_line), lines[y]) << "line " << y;
    }
    EXPECT_EQ(pc().dos().open_files(), 0);
  }
}

TEST_F(ImgTest, RoundTripsGiveTheSameLines) {
  for (const SavedScreen& c : kSavedScreens) {
    SCOPED_TRACE(c.name);
    start(c.profile, c.mode);
    fill_video(*c.screen, uint32_t(100 + c.mode));
    const std::vector<Bytes> before = screen_lines(*c.screen);
    ASSERT_TRUE(call(SAVEIMG, kName));
    // Without this the old picture would still be in video memory, and a reader that drew nothing
    // would pass.
    set_mode(c.mode);  // cleared
    ASSERT_TRUE(call(RESTIMG, kName));
    EXPECT_EQ(screen_lines(*c.screen), before);
    EXPECT_EQ(pc().dos().open_files(), 0);
  }
}

// Modes 4 and 6 share the line layout and the header, so a file does not tell which of the two it
// came from; the bytes must go back unchanged whatever mode is set.
TEST_F(ImgTest, FourColourFileShowsTheSameBytesInTheTwoColourMode) {
  start(Profile::Cga, 0x04);
  fill_video(kCga, uint32_t{4});
  const std::vector<Bytes> four_colour = screen_lines(kCga);
  ASSERT_TRUE(call(SAVEIMG, kName));
  set_mode(0x06);
  ASSERT_TRUE(call(RESTIMG, kName));
  EXPECT_EQ(screen_lines(kCga), four_colour);
}

struct RefusedScreen {
  const char* name;
  // The profile matters as well as the mode: 0x07 is refused on the VGA here, while on the
  // Hercules profile the same number gives a screen that can be saved.
  Profile profile;
  std::optional<uint16_t> mode;  // none: as the PC starts
};
const RefusedScreen kRefusedScreens[] = {
    {"text mode 3", Profile::Svga, 0x03},
    {"mode 0x12", Profile::Svga, 0x12},
    {"mode 0x13", Profile::Svga, 0x13},
    {"vga monochrome text", Profile::Vga, 0x07},
    {"hercules text", Profile::Hercules, std::nullopt},
    {"cga text mode 2", Profile::Cga, 0x02},
};

// The writer's side, no file in these modes, is the format table's test.
TEST_F(ImgTest, OtherModesAreRefusedLeavingTheScreenUnchanged) {
  for (const RefusedScreen& c : kRefusedScreens) {
    SCOPED_TRACE(c.name);
    boot(c.profile);
    if (c.mode) set_mode(*c.mode);
    EXPECT_FALSE(call(SAVEIMG, kName));
    write_file(kName, img_file(kCgaHeader, random_lines(200, 80, 7)));
    const platform::Frame frame = pc().scanout();
    const Bytes a000 = video(0xA000, 0x10000), b000 = video(0xB000, 0x10000);
    EXPECT_FALSE(call(RESTIMG, kName));
    EXPECT_EQ(pc().scanout(), frame);
    EXPECT_EQ(video(0xA000, 0x10000), a000);
    EXPECT_EQ(video(0xB000, 0x10000), b000);
    EXPECT_EQ(pc().dos().open_files(), 0);
  }
}

TEST_F(ImgTest, MissingOrUncreatableFileIsRefused) {
  start(Profile::Cga, 0x06);
  EXPECT_FALSE(call(RESTIMG, "FEHLT.IMG"));
  EXPECT_FALSE(call(SAVEIMG, "NODIR\\BILD.IMG"));
  EXPECT_EQ(pc().dos().open_files(), 0);
}

// Records of one length on a screen of another: each group goes at the file's stride, and
// nothing lands beyond the screen's video area (on a CGA the area repeats above 0x4000, where
// an unbounded record would write over the top lines).
struct ForeignStride {
  const char* name;
  Profile profile;
  uint16_t mode;
  const Screen* screen;
  // The screen's lines divided by its banks: 348 / 4 = 87 and 200 / 2 = 100. This caps the records
  // used, so of 348 Hercules records a CGA screen takes the first 200.
  size_t groups;
  size_t records;
  size_t length;
};
const ForeignStride kForeignStrides[] = {
    {"cga file on hercules", Profile::Hercules, 0x07, &kHercules, 87, 200, 80},
    {"hercules file on cga", Profile::Cga, 0x06, &kCga, 100, 348, 90},
    {"hercules file on svga mode 6", Profile::Svga, 0x06, &kCga, 100, 348, 90},
};

TEST_F(ImgTest, RecordsGoAtTheFileStrideAndStayInsideTheScreen) {
  for (const ForeignStride& c : kForeignStrides) {
    SCOPED_TRACE(c.name);
    start(c.profile, c.mode);
    // One value everywhere lets the expected memory start from a constant, and any byte the reader
    // should have left alone stands out.
    fill_video(*c.screen, uint8_t{0x55});
    const Bytes beyond = video(c.screen->segment, 0x10000);
    const std::vector<Bytes> records = random_lines(c.records, c.length, 11);
    // The CGA header goes in front of the 90-byte records too; the stride must come from the
    // records themselves.
    write_file(kName, img_file(kCgaHeader, records));
    ASSERT_TRUE(call(RESTIMG, kName));
    const Bytes memory = video(c.screen->segment, c.screen->area);
    EXPECT_EQ(memory, placed(Bytes(c.screen->area, 0x55), records, c.screen->banks, c.groups, c.length));
    // Only here is there separate memory to compare. The Hercules area already ends at 0x8000, so
    // the slice would be empty.
    if (c.profile == Profile::Svga) {
      EXPECT_EQ(slice(video(c.screen->segment, 0x8000), c.screen->area, 0x8000 - c.screen->area),
                slice(beyond, c.screen->area, 0x8000 - c.screen->area));
    }
  }
}

TEST_F(ImgTest, TruncatedFileShowsAsFarAsItGoes) {
  const std::vector<Bytes> records = random_lines(200, 80, 21);
  const Bytes whole = img_file(kCgaHeader, records);
  // Inside the header, the header alone, one byte of a record head, inside a line's data.
  for (size_t cut : {size_t{5}, size_t{16}, size_t{16 + 82 * 7 + 1}, size_t{16 + 82 * 7 + 2 + 30}}) {
    SCOPED_TRACE(cut);
    start(Profile::Cga, 0x06);
    fill_video(kCga, uint8_t{0x55});
    write_file(kName, slice(whole, 0, cut));
    std::vector<Bytes> present;
    // Record i has its data from 16 + 82 x i + 2 on, and counts only if the cut lies beyond that.
    // A cut at 591 leaves one head byte of record 7, so records 0 to 6 are present; a cut at 622
    // adds 30 bytes of record 7. For whole records the length asked for is more than 80, which
    // relies on slice stopping at the record's end.
    for (size_t i = 0; i < records.size() && 16 + 82 * i + 2 < cut; ++i)
      present.push_back(slice(records[i], 0, cut - (16 + 82 * i + 2)));
    // Even a file that ends inside its header is answered with true; nothing is drawn then and the
    // 0x55 fill stays.
    ASSERT_TRUE(call(RESTIMG, kName));
    EXPECT_EQ(video(kCga.segment, kCga.area), placed(Bytes(kCga.area, 0x55), present, 2, 100, 80));
    EXPECT_EQ(pc().dos().open_files(), 0);
  }
}

// The header is not examined: only the records decide.
TEST_F(ImgTest, AnyHeaderIsReadAsBitStrings) {
  const std::vector<Bytes> records = random_lines(200, 80, 31);
  // It announces 11 words, which would put the data at byte 22, but the records follow at byte 16.
  // Equal 80-byte records must be found there all the same.
  const Bytes other_header{0x00, 0x02, 0x00, 0x0B, 0x00, 0x04, 0x00, 0x01,
                           0x00, 0x55, 0x00, 0x55, 0x01, 0x40, 0x01, 0xE0};
  const struct {
    const char* name;
    Bytes header;
  } cases[] = {
      {"zero header", Bytes(16, 0x00)},
      {"version 2, 11 header words, four planes, 320 x 480", other_header},
      {"hercules header", kHerculesHeader},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    start(Profile::Cga, 0x06);
    write_file(kName, img_file(c.header, records));
    ASSERT_TRUE(call(RESTIMG, kName));
    EXPECT_EQ(screen_lines(kCga), records);
  }
}

// ---- GEM bit images from elsewhere ----

// A big-endian GEM header: version 1, the header's words, planes, pattern length, 85 um pixels,
// width and lines; then the header's further words as zeros.
Bytes gem_header(uint16_t width, uint16_t lines, uint16_t planes = 1, uint16_t pattern = 2, uint16_t words = 8) {
  Bytes h;
  for (uint16_t w : {uint16_t{1}, words, planes, pattern, uint16_t{85}, uint16_t{85}, width, lines})
    h.insert(h.end(), {uint8_t(w >> 8), uint8_t(w)});
  // Pads with zeros up to the announced size: 11 words give 22 bytes, 6 more than the fields
  // above. Fewer than 8 words would cut fields off.
  h.resize(size_t(words) * 2);
  return h;
}
Bytes bit_string(const Bytes& bytes) { return concat({0x80, uint8_t(bytes.size())}, bytes); }
// The top bit is the pixel value and the other seven are the number of bytes, so solid(true, 80)
// is 0xD0 and solid(false, 80) is 0x50. The count must be 1 to 127: with 0 the byte would become
// 0x80 or 0x00, which open a bit string and a pattern run or line repetition.
Bytes solid(bool set, uint8_t count) { return {uint8_t((set ? 0x80 : 0x00) | count)}; }
// Goes ahead of the data of the line it repeats, and the number is the total of lines: 3 gives
// three lines, 0 drops the line.
Bytes line_repeat(uint8_t times) { return {0x00, 0x00, 0xFF, times}; }
// A count of 0 would read as the start of a line repetition. The pattern must be as long as the
// header says, since the record does not hold its length.
Bytes pattern_run(uint8_t times, const Bytes& pattern) { return concat({0x00, times}, pattern); }

struct GemCase {
  const char* name;
  Profile profile;
  uint16_t mode;
  const Screen* screen;
  Bytes file;
  // In pixels. If it is not a multiple of 8, the last byte of each line belongs to the picture
  // only in part.
  uint16_t width;
  std::vector<Bytes> picture;  // the decoded lines, top first; the lines below keep the screen's
};

const Bytes kNoise = random_bytes(80, 51);

std::vector<GemCase> gem_cases() {
  const Bytes ones(80, 0xFF), zeros(80, 0x00), checks = repeat(Bytes{0xAA, 0x55}, 40);
  // Four lines, each filled by exactly one record: 80 bytes set, 80 clear, 40 times a 2-byte
  // pattern, and 80 bytes of noise.
  const Bytes every_kind = concat(
      concat(concat(concat(gem_header(640, 4), solid(true, 80)), solid(false, 80)), pattern_run(40, {0xAA, 0x55})),
      bit_string(kNoise));
  std::vector<GemCase> cases = {
      {"solid runs, a pattern run and a bit string",
       Profile::Cga,
       0x06,
       &kCga,
       every_kind,
       640,
       {ones, zeros, checks, kNoise}},
      {"the same on the Hercules screen, at its own stride",
       Profile::Hercules,
       0x07,
       &kHercules,
       every_kind,
       640,
       {ones, zeros, checks, kNoise}},
      {"lines repeated: 3 times, none, once",
       Profile::Cga,
       0x06,
       &kCga,
       concat(concat(concat(concat(concat(gem_header(640, 6), line_repeat(3)), solid(true, 80)),
                            concat(line_repeat(0), bit_string(kNoise))),
                     concat(line_repeat(1), solid(false, 80))),
              pattern_run(40, {0xAA, 0x55})),
       640,
       {ones, ones, ones, zeros, checks}},
      {"a repetition inside a line counts for that line",
       Profile::Cga,
       0x06,
       &kCga,
       concat(concat(concat(gem_header(640, 3), solid(true, 40)), concat(line_repeat(2), solid(false, 40))),
              bit_string(kNoise)),
       640,
       {concat(Bytes(40, 0xFF), Bytes(40, 0)), concat(Bytes(40, 0xFF), Bytes(40, 0)), kNoise}},
      {"pattern length 1, header of 11 words",
       Profile::Cga,
       0x06,
       &kCga,
       concat(concat(gem_header(640, 2, 1, 1, 11), pattern_run(80, {0xCC})), pattern_run(80, {0x0F})),
       640,
       {Bytes(80, 0xCC), Bytes(80, 0x0F)}},
      {"two planes: the first shows",
       Profile::Cga,
       0x06,
       &kCga,
       concat(concat(concat(gem_header(640, 2, 2), solid(true, 80)), bit_string(kNoise)),
              concat(bit_string(kNoise), solid(true, 80))),
       640,
       {ones, kNoise}},
      {"runs longer than the line are cut",
       Profile::Cga,
       0x06,
       &kCga,
       concat(concat(concat(gem_header(640, 3), solid(true, 100)), pattern_run(50, {0xAA, 0x55})),
              bit_string(concat(kNoise, Bytes(20, 0x77)))),
       640,
       {ones, checks, kNoise}},
      {"a line repetition without its mark ends the picture",
       Profile::Cga,
       0x06,
       &kCga,
       concat(concat(concat(gem_header(640, 3), solid(true, 80)), Bytes{0x00, 0x00, 0x12, 0x03}), solid(false, 80)),
       640,
       {ones}},
      {"the file ends inside line 1",
       Profile::Cga,
       0x06,
       &kCga,
       concat(concat(gem_header(640, 3), solid(true, 80)), solid(false, 30)),
       640,
       {ones}},
  };
  // 100 pixels: 13 bytes a line, the last with 4 of the picture's pixels; 90 lines: the rest of
  // the screen keeps its own.
  Bytes narrow = gem_header(100, 90);
  std::vector<Bytes> narrow_picture;
  for (uint8_t y = 0; y < 90; ++y) {
    const Bytes line = slice(random_bytes(13, 60 + y), 0, 13);
    // Every third line is split between a run of 12 bytes and a bit string of 1, so a line has to
    // be put together from two records of different kinds.
    narrow = concat(narrow, y % 3 ? bit_string(line) : concat(solid(true, 12), bit_string({line[12]})));
    narrow_picture.push_back(y % 3 ? line : concat(Bytes(12, 0xFF), {line[12]}));
  }
  cases.push_back({"100 x 90 on CGA", Profile::Cga, 0x06, &kCga, narrow, 100, narrow_picture});
  cases.push_back({"100 x 90 on Hercules", Profile::Hercules, 0x07, &kHercules, narrow, 100, narrow_picture});
  // 800 x 400: cut at the screen's right and bottom edges.
  Bytes wide = gem_header(800, 400);
  std::vector<Bytes> wide_picture;
  for (uint16_t y = 0; y < 400; ++y) {
    const Bytes line = random_bytes(100, 70 + y);
    wide = concat(wide, bit_string(line));
    // Kept at full size; the test does the cutting, to 80 bytes and 200 lines on the CGA and to 90
    // bytes and 348 lines on the Hercules.
    wide_picture.push_back(line);
  }
  cases.push_back({"800 x 400 on CGA", Profile::Cga, 0x06, &kCga, wide, 800, wide_picture});
  cases.push_back({"800 x 400 on Hercules", Profile::Hercules, 0x07, &kHercules, wide, 800, wide_picture});
  // Records of other lengths than a screen line: decoded as the header's 640-pixel lines.
  const std::vector<Bytes> long_records = random_lines(200, 255, 11), short_records = random_lines(200, 40, 12);
  Bytes damaged = kCgaHeader, halves = kCgaHeader;
  std::vector<Bytes> damaged_picture, halves_picture;
  for (size_t i = 0; i < 200; ++i) {
    damaged = concat(damaged, bit_string(long_records[i]));
    // Each 255-byte record fills one 80-byte line and its other 175 bytes are dropped, so 200
    // records still make 200 lines.
    damaged_picture.push_back(slice(long_records[i], 0, 80));
    halves = concat(halves, bit_string(short_records[i]));
    // Two 40-byte records make one line, so the 200 records give 100 lines and the lower half of
    // the screen keeps its contents.
    if (i % 2) halves_picture.push_back(concat(short_records[i - 1], short_records[i]));
  }
  cases.push_back({"damaged counts of 255 on CGA", Profile::Cga, 0x06, &kCga, damaged, 640, damaged_picture});
  cases.push_back(
      {"damaged counts of 255 on Hercules", Profile::Hercules, 0x07, &kHercules, damaged, 640, damaged_picture});
  cases.push_back({"records of 40 bytes on CGA", Profile::Cga, 0x04, &kCga, halves, 640, halves_picture});
  return cases;
}

// Files with runs, patterns, line repetition or records of other lengths are decoded as GEM bit
// images: drawn from the top left at the screen's own stride, cut to the screen, a set bit ink
// (dark on lit paper, as GEM and every other GEM reader show it); whatever the picture does not
// cover keeps its contents.
TEST_F(ImgTest, GemBitImagesFromElsewhereAreDecoded) {
  for (const GemCase& c : gem_cases()) {
    SCOPED_TRACE(c.name);
    start(c.profile, c.mode);
    fill_video(*c.screen, uint32_t{77});
    std::vector<Bytes> want = screen_lines(*c.screen);
    for (size_t y = 0; y < c.picture.size() && y < want.size(); ++y) {
      const Bytes& line = c.picture[y];
      for (size_t x = 0; x < line.size() && x < want[y].size(); ++x) {
        const bool partial = x + 1 == line.size() && c.width % 8 != 0;
        const uint8_t mask = partial ? uint8_t(0xFF00u >> (c.width % 8)) : 0xFF;
        want[y][x] = uint8_t((~line[x] & mask) | (want[y][x] & ~mask));
      }
    }
    const Bytes beyond = slice(video(c.screen->segment, 0x10000), c.screen->area, 0x10000 - c.screen->area);
    write_file(kName, c.file);
    ASSERT_TRUE(call(RESTIMG, kName));
    const std::vector<Bytes> got = screen_lines(*c.screen);
    const auto differing = std::mismatch(got.begin(), got.end(), want.begin(), want.end());
    EXPECT_TRUE(differing.first == got.end()) << "first differing line " << (differing.first - got.begin());
    // Page 1 of the Hercules card (the CGA's memory repeats above its area).
    if (c.screen == &kHercules) {
      EXPECT_EQ(slice(video(c.screen->segment, 0x10000), c.screen->area, 0x10000 - c.screen->area), beyond);
    }
    EXPECT_EQ(pc().dos().open_files(), 0);
  }
}

}  // namespace
}  // namespace formats
