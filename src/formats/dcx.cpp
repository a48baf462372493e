/*
 * Turns the first bytes of a DCX file into a list of pages, each with its place in the file or the
 * reason it has none. read_dcx_table collects all offsets before it sizes any page, because
 * page_at looks through the whole list for the end of each one. A fault in the table itself leaves
 * no pages, while a bad offset spoils only its own page.
 */
#include "formats/dcx.h"

#include <algorithm>

namespace formats {

namespace {

// Checks no bounds: the caller makes sure that at + 4 bytes are there. Each byte is widened before
// its shift, so a top byte of 0x80 or more never reaches a sign bit.
uint32_t le32(std::span<const uint8_t> b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// The page from offset to the first offset of the table after it, or the end of the file.
DcxPage page_at(uint64_t offset, const std::vector<uint64_t>& offsets, uint64_t table_end, uint64_t file_size) {
  DcxPage page{offset, 0, {}};
  if (offset < table_end) {
    page.problem = "its offset " + std::to_string(offset) + " lies within the page table";
  } else if (offset >= file_size) {
    page.problem = "its offset " + std::to_string(offset) + " lies beyond the end of the file (" +
                   std::to_string(file_size) + " bytes)";
  } else {
    // The table need not be in file order. In a 9000-byte file with offsets 6000 and 5000, the
    // page at 5000 gets 1000 bytes and the one at 6000 gets 3000. Equal offsets give equal pages,
    // and an offset past the file's end never wins.
    uint64_t end = file_size;
    for (uint64_t other : offsets)
      if (other > offset && other < end) end = other;
    page.size = end - offset;
  }
  return page;
}

constexpr std::string_view kMarks[] = {"987654321"};
constexpr MimeMatch kMagic[] = {{"little32", 0, kMarks, {}}};
constexpr MimeGlob kGlobs[] = {{"*.dcx"}};

}  // namespace

bool is_dcx(std::span<const uint8_t> b) { return b.size() >= 4 && le32(b, 0) == kDcxMark; }

std::optional<DcxTable> read_dcx_table(std::span<const uint8_t> b, uint64_t file_size) {
  if (!is_dcx(b)) return std::nullopt;
  // Cut to the largest legal table, 4100 bytes, so picture data behind it is never taken for
  // offsets.
  b = b.first(std::min<uint64_t>({b.size(), file_size, kDcxTableBytes}));
  std::vector<uint64_t> offsets;
  size_t at = 4;
  for (; at + 4 <= b.size() && le32(b, at) != 0; at += 4) offsets.push_back(le32(b, at));
  DcxTable table;
  // No room was left for the closing 0. With all 4100 bytes at hand the loop has taken 1024
  // offsets, one above the limit; with fewer bytes the table was cut short.
  if (at + 4 > b.size()) {
    table.problem = offsets.size() > kDcxMostPages
                        ? "a DCX page table of more than " + std::to_string(kDcxMostPages) + " pages: damaged"
                        : "a DCX page table that the file ends in: damaged";
    return table;
  }
  if (offsets.empty()) {
    table.problem = "a DCX file of no pages";
    return table;
  }
  // at still stands on the closing 0, so the table ends 4 bytes later: with one page at is 8, and
  // 12 is the lowest offset accepted.
  const uint64_t table_end = at + 4;
  for (uint64_t offset : offsets) table.pages.push_back(page_at(offset, offsets, table_end, file_size));
  return table;
}

const MimeEntry kDcxMime{.type = "image/x-dcx",
                         .comment = "DCX multi-page PCX image",
                         .globs = kGlobs,
                         .magic_priority = 50,
                         .magic = kMagic};

}  // namespace formats
