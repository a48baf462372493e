/*
 * Splits a DCX file into its pages in memory, after a look at its first four bytes, so that a
 * large file of another kind is not read whole.
 */
#include "host/cli/file_pages.h"

#include "host/common/whole_file.h"
#include "mavrok/mavrok.hpp"

namespace host {

std::optional<std::vector<FilePage>> file_pages(const std::string& file) {
  const std::optional<std::vector<uint8_t>> mark = read_file(file, 0, 4);
  if (!mark || !mavrok::has_pages(*mark)) return std::nullopt;
  const std::optional<std::vector<uint8_t>> bytes = read_file(file);
  if (!bytes) return std::nullopt;
  const mavrok::Result<int> count = mavrok::page_count(*bytes);
  if (!count) return std::nullopt;
  std::vector<FilePage> pages;
  for (int n = 1; n <= *count; ++n) {
    FilePage page{n, file + "#" + std::to_string(n), {}, {}};
    // A page that cannot be taken still gets its entry with the reason, so pages[n - 1] stays page
    // n.
    if (mavrok::Result<std::vector<uint8_t>> b = mavrok::page(*bytes, n)) page.bytes = std::move(*b);
    else page.problem = b.error().message;
    pages.push_back(std::move(page));
  }
  return pages;
}

}  // namespace host
