// DOS directory search (functions 4Eh, 4Fh) and its disk transfer area.
#include <sys/stat.h>

#include <algorithm>
#include <ctime>

#include "platform/dos/calls.h"
#include "platform/dos/dos.h"
#include "platform/machine.h"

namespace platform {

namespace fs = std::filesystem;
using namespace dos;

namespace {

// The reserved first 21 bytes of the transfer area hold the search state, as DOS keeps it
// there: drive, pattern in FCB form, attribute, and (here) the position in the search's list
// and the tag that names the search, so that find-next works from whatever transfer area the
// program hands it.
constexpr uint16_t kStateDrive = 0, kStatePattern = 1, kStateAttribute = 12, kStateIndex = 13, kStateTag = 17;
constexpr size_t kSearchesKept = 16;

constexpr uint8_t kDriveC = 3;

uint32_t read32(Memory& m, FarPtr p, uint16_t at) {
  return m.read16(p.seg, uint16_t(p.off + at)) | (uint32_t(m.read16(p.seg, uint16_t(p.off + at + 2))) << 16);
}

void write32(Memory& m, FarPtr p, uint16_t at, uint32_t v) {
  m.write16(p.seg, uint16_t(p.off + at), uint16_t(v));
  m.write16(p.seg, uint16_t(p.off + at + 2), uint16_t(v >> 16));
}

// What a search shows of a host entry. Dotfiles count as hidden; what is neither a plain file
// nor a directory as system.
struct FoundEntry {
  uint8_t attributes = 0;
  uint32_t size = 0;
  time_t modified = 0;
};

std::optional<FoundEntry> found_entry(const fs::path& path, std::string_view host_name) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  FoundEntry f;
  f.attributes = S_ISDIR(st.st_mode) ? attr::kDirectory : S_ISREG(st.st_mode) ? attr::kArchive : attr::kSystem;
  if ((st.st_mode & 0222) == 0) f.attributes |= attr::kReadOnly;
  if (host_name.starts_with('.')) f.attributes |= attr::kHidden;
  if (S_ISREG(st.st_mode)) f.size = uint32_t(std::min<uint64_t>(uint64_t(st.st_size), 0xFFFFFFFF));
  f.modified = st.st_mtime;
  return f;
}

// Entries with the hidden, system or directory attribute show only when the search asks for it.
bool shown(uint8_t found, uint8_t search) {
  if (search == attr::kVolume) return false;  // a search for the volume label: there is none
  uint8_t special = found & (attr::kHidden | attr::kSystem | attr::kDirectory);
  return (special & ~search) == 0;
}

struct DosStamp {
  uint16_t time = 0, date = 0;
};

DosStamp dos_stamp(time_t t) {
  struct tm tm {};
  localtime_r(&t, &tm);
  int year = tm.tm_year + 1900;
  if (year < 1980) return {0, (1 << 5) | 1};  // 1980-01-01 00:00:00
  if (year > 2107) return {(23 << 11) | (59 << 5) | 29, (127 << 9) | (12 << 5) | 31};
  return {uint16_t((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2)),
          uint16_t(((year - 1980) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday)};
}

void fill_dta(Memory& m, FarPtr area, const NamedEntry& e, const FoundEntry& found) {
  DosStamp stamp = dos_stamp(found.modified);
  m.write8(area.seg, uint16_t(area.off + dta::kAttribute), found.attributes);
  m.write16(area.seg, uint16_t(area.off + dta::kTime), stamp.time);
  m.write16(area.seg, uint16_t(area.off + dta::kDate), stamp.date);
  write32(m, area, dta::kSize, found.size);
  std::string name = e.dos_name.to_string();
  for (uint16_t i = 0; i < 13; ++i) {
    uint8_t c = i < name.size() ? uint8_t(name[i]) : 0;
    m.write8(area.seg, uint16_t(area.off + dta::kName + i), c);
  }
}

}  // namespace

void Dos::find_first(Regs& r) {
  bool too_long = false;
  std::string path = read_path(r.ds, r.dx, too_long);
  if (too_long) return void(fail(r, error::kPathNotFound));
  ResolvedPath p = directories_.resolve(path);
  if (p.error) return void(fail(r, p.error));
  if (p.last.empty()) return void(fail(r, error::kPathNotFound));
  const std::vector<NamedEntry>* entries = directories_.entries(p.directory, true);
  if (!entries) return void(fail(r, error::kPathNotFound));
  std::optional<FcbName> pattern = parse_dos_name(p.last, true);

  Search s{next_search_tag_++, p.directory, {}};
  if (pattern) {
    std::copy_if(entries->begin(), entries->end(), std::back_inserter(s.found),
                 [&](const NamedEntry& e) { return matches(*pattern, e.dos_name); });
  }
  bool wildcards = p.last.find_first_of("*?") != std::string::npos;
  if (s.found.empty() && !wildcards) {  // a host name given as it stands
    if (const NamedEntry* e = directories_.find(p.directory, p.last)) s.found.push_back(*e);
  }

  Memory& m = pc_.memory();
  m.write8(dta_.seg, dta_.off, kDriveC);
  FcbName shown_pattern = pattern.value_or(FcbName{});
  for (uint16_t i = 0; i < shown_pattern.chars.size(); ++i) {
    m.write8(dta_.seg, uint16_t(dta_.off + kStatePattern + i), uint8_t(shown_pattern.chars[i]));
  }
  m.write8(dta_.seg, uint16_t(dta_.off + kStateAttribute), r.cl);
  write32(m, dta_, kStateTag, s.tag);

  if (searches_.size() == kSearchesKept) searches_.erase(searches_.begin());
  searches_.push_back(std::move(s));
  yield_next(r, searches_.back(), 0, r.cl);
}

void Dos::find_next(Regs& r) {
  Memory& m = pc_.memory();
  uint32_t tag = read32(m, dta_, kStateTag);
  auto s = std::find_if(searches_.begin(), searches_.end(), [&](const Search& x) { return x.tag == tag; });
  if (m.read8(dta_.seg, dta_.off + kStateDrive) != kDriveC || s == searches_.end()) {
    return void(fail(r, error::kNoMoreFiles));
  }
  uint32_t index = read32(m, dta_, kStateIndex);
  uint8_t attributes = m.read8(dta_.seg, uint16_t(dta_.off + kStateAttribute));
  yield_next(r, *s, index, attributes);
}

bool Dos::yield_next(Regs& r, Search& s, uint32_t index, uint8_t attributes) {
  for (size_t i = index; i < s.found.size(); ++i) {
    const NamedEntry& e = s.found[i];
    std::optional<FoundEntry> found = found_entry(s.directory / e.host_name, e.host_name);
    if (!found || !shown(found->attributes, attributes)) continue;
    write32(pc_.memory(), dta_, kStateIndex, uint32_t(i + 1));
    fill_dta(pc_.memory(), dta_, e, *found);
    r.ax = 0;
    return true;
  }
  write32(pc_.memory(), dta_, kStateIndex, uint32_t(s.found.size()));
  return fail(r, error::kNoMoreFiles);
}

}  // namespace platform
