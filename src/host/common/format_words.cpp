/*
 * Builds the format lists for the host's texts from the format table: each public function passes
 * listed() its own wording of one row, and listed() joins the entries in type order.
 */
#include "host/common/format_words.h"

#include <algorithm>
#include <vector>

#include "formats/format_table.h"

namespace host {

namespace {

std::vector<const formats::FormatRow*> by_type() {
  std::vector<const formats::FormatRow*> rows;
  for (const formats::FormatRow& format : formats::format_table()) rows.push_back(&format);
  // Sorts pointers, leaving the table's own order untouched.
  std::sort(rows.begin(), rows.end(), [](auto* a, auto* b) { return a->type < b->type; });
  return rows;
}

template <class Entry>
std::string listed(Entry entry, const std::string& last_separator) {
  const std::vector<const formats::FormatRow*> rows = by_type();
  std::string text;
  for (size_t i = 0; i < rows.size(); ++i) {
    // The last separator stands only before the final entry: three rows give "0, 1 or 2", a single
    // row has no separator, and no rows give an empty text.
    if (i > 0) text += i + 1 == rows.size() ? last_separator : ", ";
    text += entry(*rows[i]);
  }
  return text;
}

}  // namespace

std::string type_numbers() {
  return listed([](const formats::FormatRow& f) { return std::to_string(f.type); }, " or ");
}

std::string types_and_tags() {
  return listed([](const formats::FormatRow& f) { return std::to_string(f.type) + " " + std::string(f.tag); }, ", ");
}

std::string types_tags_and_extensions() {
  return listed(
      [](const formats::FormatRow& f) {
        std::string entry = std::to_string(f.type) + " " + std::string(f.tag);
        // The extension carries its dot, so the tag gets one for comparing: OVI with .SCN gives "0
        // OVI (.SCN)".
        if (f.extension != "." + std::string(f.tag)) entry += " (" + std::string(f.extension) + ")";
        return entry;
      },
      ", ");
}

}  // namespace host
