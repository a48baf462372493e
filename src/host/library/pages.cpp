/*
 * Splits a DCX file into its pages. page_count and page both read the table anew through table_of,
 * which turns a missing or faulty table into an error, so nothing is kept between calls.
 */
#include "formats/dcx.h"
#include "mavrok/mavrok.hpp"

namespace mavrok {

namespace {

Result<formats::DcxTable> table_of(std::span<const uint8_t> dcx) {
  std::optional<formats::DcxTable> table = formats::read_dcx_table(dcx, dcx.size());
  if (!table) return Error{Error::Kind::NotAPicture, "not a DCX file"};
  if (!table->problem.empty()) return Error{Error::Kind::Failed, table->problem};
  return std::move(*table);
}

}  // namespace

bool has_pages(std::span<const uint8_t> first_bytes) { return formats::is_dcx(first_bytes); }

Result<int> page_count(std::span<const uint8_t> dcx) {
  const Result<formats::DcxTable> table = table_of(dcx);
  if (!table) return table.error();
  // Pages with a problem of their own count too; page refuses them one by one.
  return int(table->pages.size());
}

Result<std::vector<uint8_t>> page(std::span<const uint8_t> dcx, int n) {
  const Result<formats::DcxTable> table = table_of(dcx);
  if (!table) return table.error();
  // Pages count from 1: of 3 pages, 0 and 4 are refused and 3 is found at index 2.
  if (n < 1 || size_t(n) > table->pages.size())
    return Error{Error::Kind::Refused, "no page " + std::to_string(n) + " among " +
                                           std::to_string(table->pages.size())};
  const formats::DcxPage& p = table->pages[size_t(n - 1)];
  if (!p.problem.empty()) return Error{Error::Kind::Failed, "DCX page " + std::to_string(n) + ": " + p.problem};
  const auto first = dcx.begin() + std::ptrdiff_t(p.offset);
  return std::vector<uint8_t>(first, first + std::ptrdiff_t(p.size));
}

}  // namespace mavrok
