/*
 * Holds the one constant table that ties each picture format to its routines, its mode words and
 * its MIME entry, with lookups by type number and by id. The rows only point at the arrays defined
 * above them, which have static storage, so the spans and row pointers handed out stay good for
 * the whole run. Magic rules are written innermost first: a check that must also hold is defined
 * before the rule that names it as its `within`.
 */
#include "formats/format_table.h"

#include <algorithm>
#include <array>

#include "formats/gx.h"
#include "formats/img.h"
#include "formats/ogf.h"
#include "formats/ovi.h"
#include "formats/pcx.h"
#include "formats/pic.h"

namespace formats {

namespace {

using V = std::string_view;

// ---- the modes each writer saves ----

// The run-length writers take BIOS mode 7 for Hercules graphics, in text too.
constexpr V kRunLengthModes[] = {"4", "5", "6", "7", "13", "14", "15", "16", "17", "18", "19", "HG"};
// The words are decimal: 256 to 262 are the VESA modes 0x100 to 0x106.
constexpr V kGxModes[] = {"0",  "1",  "2",  "3",   "4",   "5",   "6",   "7",   "13",  "14",  "15", "16",
                          "17", "18", "19", "256", "257", "258", "259", "260", "261", "262", "HG"};
constexpr V kImgModes[] = {"4", "5", "6", "HG"};
constexpr V kPicModes[] = {"0", "1", "2", "3", "4", "5", "6", "7", "13", "14", "15", "16", "17", "18", "19", "HG"};
constexpr V kOviModes[] = {"0",  "1",  "2",  "3",   "4",   "5",   "6",   "7",   "13",  "14",  "15", "16",
                           "17", "18", "19", "256", "257", "258", "259", "260", "261", "262", "HG"};

// ---- the MIME database's entries ----

// PCX: the manufacturer byte, run-length encoding, and a version the readers of the time wrote.
constexpr V kPcxVersions[] = {"0", "2", "3", "4", "5"};
// Version 1 is left out on purpose of the rule: a file starting 10, 1, 1 does not match, while 10,
// 5, 1 does.
constexpr MimeMatch kPcxVersion[] = {{"byte", 1, kPcxVersions, {}}};
constexpr V kOne[] = {"1"};
// Tested after the mark and before the version, though it lies behind the version in the file; the
// nesting sets what must hold together, not the order of the bytes.
constexpr MimeMatch kPcxEncoding[] = {{"byte", 2, kOne, kPcxVersion}};
constexpr V kPcxMark[] = {"10"};
constexpr MimeMatch kPcxMagic[] = {{"byte", 0, kPcxMark, kPcxEncoding}};
constexpr V kPcxAliases[] = {"image/x-pcx"};
constexpr MimeGlob kPcxGlobs[] = {{"*.pcx"}};

// The number 1 in the byte after the three letters, not the character "1", which would be 49.
constexpr MimeMatch kOgfOne[] = {{"byte", 3, kOne, {}}};
constexpr V kOgfSignature[] = {"VOI"};
constexpr MimeMatch kOgfMagic[] = {{"string", 0, kOgfSignature, kOgfOne}};
constexpr MimeGlob kOgfGlobs[] = {{"*.ogf"}};

// The kind byte (graphics, text), then a mode byte that the writer records.
constexpr V kGxModeBytes[] = {"0",  "1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",   "13",  "14",  "15",
                              "16", "17", "18", "19", "96", "97", "98", "99", "100", "101", "102", "103"};
constexpr MimeMatch kGxModeByte[] = {{"byte", 1, kGxModeBytes, {}}};
constexpr V kGxKinds[] = {"250", "251"};
// Two one-byte tests make a weak signature, so both must hold: 250, 19 matches, but 250, 9 does
// not, as 9 is not among the mode bytes.
constexpr MimeMatch kGxMagic[] = {{"byte", 0, kGxKinds, kGxModeByte}};
constexpr MimeGlob kGxGlobs[] = {{"*.gx1"}, {"*.gx"}};

// Version 1 and a header of 8 or 9 words.
constexpr V kImgHeaderWords[] = {"8", "9"};
constexpr MimeMatch kImgHeaderLength[] = {{"big16", 2, kImgHeaderWords, {}}};
// Both words are stored high byte first, so a matching file begins 00 01 00 08 or 00 01 00 09.
constexpr MimeMatch kImgMagic[] = {{"big16", 0, kOne, kImgHeaderLength}};
constexpr MimeGlob kImgGlobs[] = {{"*.img"}};

// The BSAVE identifier, a video segment (A000, B000, B800) and offset 0.
constexpr V kZero[] = {"0"};
constexpr MimeMatch kPicOffset[] = {{"little16", 3, kZero, {}}};
constexpr V kPicSegments[] = {"40960", "45056", "47104"};
// The fields follow a single identifier byte and so lie at odd offsets. A file beginning FD 00 B8
// 00 00 passes: 253, then 47104 (B800), then 0.
constexpr MimeMatch kPicSegment[] = {{"little16", 1, kPicSegments, kPicOffset}};
constexpr V kPicIdentifier[] = {"253"};
constexpr MimeMatch kPicMagic[] = {{"byte", 0, kPicIdentifier, kPicSegment}};
constexpr MimeGlob kPicGlobs[] = {{"*.pic"}};

// No header: the names alone, *.scn (the converter's) above the database's usual weight.
constexpr MimeGlob kOviGlobs[] = {{"*.ovi"}, {"*.scn", 60}};

// The order of the rows is the order in which formats are tried, so the headerless row must stay
// last. It is not the order of the type numbers: find a row by type or id, never by position. The
// array takes its length from the rows, so a new one needs no count changed. Initializers must
// keep the order of FormatRow's fields; a row that leaves out lines gets nullptr there.
constexpr std::array kFormats{
    FormatRow{.id = FormatId::Pcx, .type = 3, .tag = "PCX", .name = "PCX file", .extension = ".PCX",
              .reader = RESTPCX, .writer = SAVEPCX, .modes = kRunLengthModes, .headerless = false,
              .lines = &kPcxReader,
              .mime = {.type = "image/vnd.zbrush.pcx", .comment = "PCX image", .aliases = kPcxAliases,
                       .globs = kPcxGlobs, .magic_priority = 50, .magic = kPcxMagic}},
    FormatRow{.id = FormatId::Ogf, .type = 6, .tag = "OGF", .name = "OGF file", .extension = ".OGF",
              .reader = RESTOGF, .writer = SAVEOGF, .modes = kRunLengthModes, .headerless = false,
              .lines = &kOgfReader,
              .mime = {.type = "image/x-ogf", .comment = "OGF picture", .globs = kOgfGlobs, .magic_priority = 80,
                       .magic = kOgfMagic}},
    FormatRow{.id = FormatId::Gx, .type = 7, .tag = "GX", .name = "GX screen dump", .extension = ".GX1",
              .reader = GXREST, .writer = GXSAVE, .modes = kGxModes, .headerless = false,
              .mime = {.type = "image/x-gx", .comment = "GX screen dump", .globs = kGxGlobs, .magic_priority = 30,
                       .magic = kGxMagic}},
    FormatRow{.id = FormatId::Img, .type = 2, .tag = "IMG", .name = "GEM IMG file", .extension = ".IMG",
              .reader = RESTIMG, .writer = SAVEIMG, .modes = kImgModes, .headerless = false,
              .mime = {.type = "image/x-gem-img", .comment = "GEM IMG bit image", .globs = kImgGlobs,
                       .magic_priority = 80, .magic = kImgMagic}},
    FormatRow{.id = FormatId::Pic, .type = 1, .tag = "PIC", .name = "PIC memory image", .extension = ".PIC",
              .reader = RESTPIC, .writer = SAVEPIC, .modes = kPicModes, .headerless = false,
              .mime = {.type = "image/x-bsave-pic", .comment = "PIC memory image (BSAVE)", .globs = kPicGlobs,
                       .magic_priority = 80, .magic = kPicMagic}},
    FormatRow{.id = FormatId::Ovi, .type = 0, .tag = "OVI", .name = "OVI memory image", .extension = ".SCN",
              .reader = RESTOVI, .writer = SAVEOVI, .modes = kOviModes, .headerless = true,
              .mime = {.type = "image/x-ovi", .comment = "OVI memory image", .globs = kOviGlobs}},
};

}  // namespace

std::span<const FormatRow> format_table() { return kFormats; }

// The int in the row is widened to double and compared exactly, so 3.0 finds PCX while 3.5 and a
// NaN find nothing. 0 is a real type (OVI), so test the returned pointer, not the number.
const FormatRow* format_of_type(double type) {
  const auto row = std::find_if(kFormats.begin(), kFormats.end(), [&](const FormatRow& f) { return f.type == type; });
  return row == kFormats.end() ? nullptr : &*row;
}

// The search result is used without a test for the end, which holds because each FormatId has its
// row. A new enumerator needs a row in the table before it is passed here.
const FormatRow& format_row(FormatId id) {
  return *std::find_if(kFormats.begin(), kFormats.end(), [&](const FormatRow& f) { return f.id == id; });
}

}  // namespace formats
