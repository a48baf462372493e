#include "host/browse/folder.h"

#include <algorithm>

#include "host/browse/names.h"
#include "host/common/whole_file.h"
#include "mavrok/mavrok.hpp"

namespace host::browse {

namespace fs = std::filesystem;

namespace {

char folded(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
bool digit(char c) { return c >= '0' && c <= '9'; }

// -1, 0 or 1 as a comes before, with or after b, case and digit runs as name_order says.
int natural_compare(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (digit(a[i]) && digit(b[j])) {
      const size_t a0 = i, b0 = j;
      while (i < a.size() && digit(a[i])) ++i;
      while (j < b.size() && digit(b[j])) ++j;
      std::string_view x = a.substr(a0, i - a0), y = b.substr(b0, j - b0);
      x.remove_prefix(std::min(x.find_first_not_of('0'), x.size()));
      y.remove_prefix(std::min(y.find_first_not_of('0'), y.size()));
      if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
      if (const int c = x.compare(y); c != 0) return c < 0 ? -1 : 1;
      continue;
    }
    const char x = folded(a[i]), y = folded(b[j]);
    if (x != y) return (unsigned char)x < (unsigned char)y ? -1 : 1;
    ++i, ++j;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

bool is_plain_file(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

// The pages of a DCX file; 0 for any other file (and for one whose table cannot be read).
int dcx_pages(const fs::path& path) {
  const std::optional<std::vector<uint8_t>> head = read_file(path, 0, 4 + 4 * 1024);
  if (!head || !mavrok::has_pages(*head)) return 0;
  const mavrok::Result<int> pages = mavrok::page_count(*head);
  return pages ? *pages : 0;
}

// Each DCX file's entry becomes one entry a page; the start stays on the same file.
void expand_pages(Listing& listing) {
  std::vector<Entry> expanded;
  size_t start = 0;
  for (size_t i = 0; i < listing.entries.size(); ++i) {
    if (i == listing.start) start = expanded.size();
    const Entry& e = listing.entries[i];
    const int pages = dcx_pages(e.path);
    if (pages == 0) expanded.push_back(e);
    for (int n = 1; n <= pages; ++n) expanded.push_back({e.path, e.named, n});
  }
  listing.entries = std::move(expanded);
  listing.start = start;
}

}  // namespace

std::string entry_name(const Entry& entry) {
  return shown_name(entry.path) + (entry.page > 0 ? "#" + std::to_string(entry.page) : "");
}

bool name_order(std::string_view a, std::string_view b) {
  if (const int c = natural_compare(a, b); c != 0) return c < 0;
  return a < b;
}

std::vector<Entry> folder_entries(const fs::path& folder) {
  std::vector<Entry> entries;
  std::error_code ec;
  for (fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.starts_with(".")) continue;
    // The files of the current folder by their names alone, as the user would write them.
    if (is_plain_file(it->path())) entries.push_back({folder == "." ? fs::path(name) : it->path(), false});
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return name_order(a.path.filename().string(), b.path.filename().string());
  });
  return entries;
}

Listing list_for_viewing(const std::vector<std::string>& words) {
  Listing listing;
  std::error_code ec;
  for (const std::string& word : words) {
    const fs::path path(word);
    if (fs::is_directory(path, ec)) {
      std::vector<Entry> found = folder_entries(path);
      if (found.empty()) listing.problems.emplace_back(word, "a folder without files");
      listing.entries.insert(listing.entries.end(), found.begin(), found.end());
    } else if (words.size() > 1) {
      listing.entries.push_back({path, true});
    } else {
      // One file: its neighbours come with it, and the browser starts at it.
      const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
      listing.entries = folder_entries(folder);
      const auto at = std::find_if(listing.entries.begin(), listing.entries.end(), [&](const Entry& e) {
        return e.path.filename() == path.filename();
      });
      if (at != listing.entries.end()) {
        at->path = path;  // as the user named it
        at->named = true;
        listing.start = size_t(at - listing.entries.begin());
      } else {
        // Not found in its folder (missing, or no plain file): it stands first, to say why.
        listing.entries.insert(listing.entries.begin(), Entry{path, true});
      }
    }
  }
  expand_pages(listing);
  return listing;
}

}  // namespace host::browse
