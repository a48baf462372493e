#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "formats/format_table.h"

// DCX, the container fax programs write PCX pages in: a mark, a table of page offsets that a 0
// ends, then the pages. The DOS program has no picture type for it; the host takes it page by page.
namespace formats {

inline constexpr uint32_t kDcxMark = 987654321;
inline constexpr size_t kDcxMostPages = 1023;
// The mark and a table of the most pages with its 0.
inline constexpr size_t kDcxTableBytes = 4 + 4 * (kDcxMostPages + 1);

// One page as the table places it in the file.
struct DcxPage {
  uint64_t offset = 0;
  uint64_t size = 0;    // up to the next page that lies after it, or the end of the file
  std::string problem;  // why the page is not in the file ("" when it is)
};

struct DcxTable {
  std::vector<DcxPage> pages;
  std::string problem;  // why the table cannot be read ("" when it can): then it has no pages
};

// Do the bytes begin with the DCX mark?
bool is_dcx(std::span<const uint8_t> first_bytes);

// The page table of a DCX file of file_size bytes, from its first bytes (kDcxTableBytes are
// enough); nullopt when it is no DCX. Every offset is checked against the table and the file size.
std::optional<DcxTable> read_dcx_table(std::span<const uint8_t> first_bytes, uint64_t file_size);

// The container's entry in the shared MIME database.
extern const MimeEntry kDcxMime;

}  // namespace formats
