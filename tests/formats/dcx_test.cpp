// The DCX page table as the host reads it: offsets after the table and within the file, each
// page up to the next one after it, at most 1,023 pages, and a table the file must hold whole.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "formats/dcx.h"

namespace formats {
namespace {

using Bytes = std::vector<uint8_t>;

void put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

// The mark, the offsets as given, the 0 that ends them, then padding to `size` bytes.
Bytes dcx(const std::vector<uint32_t>& offsets, size_t size) {
  Bytes b;
  put32(b, kDcxMark);
  for (uint32_t o : offsets) put32(b, o);
  put32(b, 0);
  b.resize(std::max(size, b.size()), 0x55);
  return b;
}

TEST(DcxTable, PagesRunToTheNextPageAfterThem) {
  // Three pages out of order: each ends where the nearest later page begins, the last at the end.
  const Bytes file = dcx({100, 20, 60}, 130);
  const std::optional<DcxTable> t = read_dcx_table(file, file.size());
  ASSERT_TRUE(t.has_value());
  EXPECT_EQ(t->problem, "");
  ASSERT_EQ(t->pages.size(), 3u);
  EXPECT_EQ(t->pages[0].offset, 100u);
  EXPECT_EQ(t->pages[0].size, 30u);
  EXPECT_EQ(t->pages[1].size, 40u);
  EXPECT_EQ(t->pages[2].size, 40u);
  EXPECT_FALSE(read_dcx_table(Bytes{0x0A, 5, 1, 8}, 4).has_value()) << "a PCX is no DCX";
}

TEST(DcxTable, EveryOffsetIsCheckedAgainstTheTableAndTheFile) {
  const Bytes file = dcx({8, 20, 200, 24}, 100);
  const std::optional<DcxTable> t = read_dcx_table(file, file.size());
  ASSERT_TRUE(t.has_value());
  ASSERT_EQ(t->pages.size(), 4u);
  EXPECT_EQ(t->pages[0].problem, "its offset 8 lies within the page table");
  EXPECT_EQ(t->pages[1].problem, "its offset 20 lies within the page table");
  EXPECT_EQ(t->pages[2].problem, "its offset 200 lies beyond the end of the file (100 bytes)");
  EXPECT_EQ(t->pages[3].problem, "") << "the first byte after the table";
  EXPECT_EQ(t->pages[3].size, 76u);
  for (const DcxPage& p : t->pages) {
    if (!p.problem.empty()) {
      EXPECT_EQ(p.size, 0u) << p.problem;
    }
  }
}

TEST(DcxTable, AtMost1023PagesAndTheWholeTableInTheFile) {
  std::vector<uint32_t> most(kDcxMostPages, uint32_t(kDcxTableBytes));
  const Bytes full = dcx(most, kDcxTableBytes + 10);
  const std::optional<DcxTable> t = read_dcx_table(full, full.size());
  ASSERT_TRUE(t.has_value());
  EXPECT_EQ(t->problem, "");
  EXPECT_EQ(t->pages.size(), kDcxMostPages);
  EXPECT_EQ(t->pages.back().size, 10u);

  most.push_back(uint32_t(kDcxTableBytes + 4));
  const Bytes over = dcx(most, kDcxTableBytes + 20);
  EXPECT_EQ(read_dcx_table(over, over.size())->problem, "a DCX page table of more than 1023 pages: damaged");
  EXPECT_TRUE(read_dcx_table(over, over.size())->pages.empty());

  Bytes cut = dcx({20, 30}, 0);
  cut.resize(10);
  EXPECT_EQ(read_dcx_table(cut, cut.size())->problem, "a DCX page table that the file ends in: damaged");
  const Bytes none = dcx({}, 50);
  EXPECT_EQ(read_dcx_table(none, none.size())->problem, "a DCX file of no pages");
}

}  // namespace
}  // namespace formats
