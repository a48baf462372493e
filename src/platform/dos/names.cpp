/*
 * Translates between host file names and the 8.3 names DOS programs use, one directory at a time.
 * A path goes through resolve, which walks its directories with find; find searches a table that
 * entries builds from a directory listing by way of assign_dos_names. Tables are cached by the
 * directory's modification time, so code that changes a directory itself asks current before the
 * change and reports to changed after it, which keeps the table without a new listing. For files
 * yet to be made, new_host_name picks the host name, and names announced through expect_long_name
 * come first. The names of temporary files are built and recognised here too, so that listings
 * leave them out.
 */
#include "platform/dos/names.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <map>
#include <set>
#include <system_error>

#include "platform/dos/calls.h"

namespace platform::dos {

namespace fs = std::filesystem;

namespace {

constexpr size_t kNameChars = 8, kExtChars = 3;

// Works on ASCII letters alone and ignores the locale; bytes from 0x80 pass unchanged.
char to_upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// Sizes are compared first because std::equal with three iterators reads as many characters of b
// as a has.
bool equal_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return to_upper(x) == to_upper(y); });
}

// Fills one part (name or extension) of an FCB name from text; answers false on a character
// DOS does not allow.
bool parse_part(std::string_view text, bool wildcards, char* out, size_t width) {
  size_t n = 0;
  for (char c : text) {
    if (wildcards && c == '*') {
      std::fill(out + n, out + width, '?');
      return true;  // DOS ignores what follows the star inside its part
    }
    // Checked before the width test, so a forbidden character past the eighth (or third) still
    // rejects the whole name.
    if (!(wildcards && c == '?') && !is_dos_char(uint8_t(c))) return false;
    // Characters beyond the width are dropped, not refused: LONGFILENAME becomes LONGFILE.
    if (n < width) out[n++] = to_upper(c);
  }
  return true;
}

// The valid characters of a host name's part, in capitals (the stuff an alias is made of).
std::string valid_chars(std::string_view text, size_t limit) {
  std::string out;
  for (char c : text) {
    if (out.size() == limit) break;
    // Unlike parse_part, this skips what does not fit instead of failing, and it also skips bytes
    // from 0x80, which is_dos_char accepts. "My file" gives MYFILE.
    if (uint8_t(c) < 0x80 && is_dos_char(uint8_t(c))) out.push_back(to_upper(c));
  }
  return out;
}

// Longer parts are cut. Positions that get no character keep the value of a fresh FcbName;
// name_part and to_string take trailing spaces there as padding.
FcbName make_fcb(std::string_view name, std::string_view ext) {
  FcbName f;
  std::copy_n(name.begin(), std::min(name.size(), kNameChars), f.chars.begin());
  std::copy_n(ext.begin(), std::min(ext.size(), kExtChars), f.chars.begin() + kNameChars);
  return f;
}

std::string capitals(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = to_upper(c);
  return out;
}

// "HOLIDA~1" of HOLIDA~1.PCX.
std::string name_part(const FcbName& name) {
  std::string part(name.chars.data(), kNameChars);
  // For a blank part find_last_not_of answers npos, and npos + 1 wraps to 0, which gives an empty
  // string.
  return part.substr(0, part.find_last_not_of(' ') + 1);
}

// What an alias is built from: at most 6 characters of stem and 3 of extension, in capitals. The
// stem is not empty once alias_parts has filled it.
struct AliasParts {
  std::string stem, ext;
};

// Leading dots are skipped, so that .profile yields the stem PROFIL and no extension. After them
// the last dot divides: archive.tar.gz yields ARCHIV and GZ, the inner dot being dropped as no
// valid character.
AliasParts alias_parts(std::string_view host_name) {
  size_t lead = host_name.find_first_not_of('.');
  host_name.remove_prefix(lead == std::string_view::npos ? host_name.size() : lead);
  size_t dot = host_name.rfind('.');
  std::string_view base = host_name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view{} : host_name.substr(dot + 1);
  AliasParts p{valid_chars(base, 6), valid_chars(ext, kExtChars)};
  // A name of dots only, or one wholly of non-ASCII characters, leaves nothing to build on.
  if (p.stem.empty()) p.stem = "FILE";
  return p;
}

// NAME~N.EXT with the stem cut so that the name part keeps to 8 characters.
FcbName alias_name(const AliasParts& p, unsigned n) {
  char tail[16];
  int tail_size = std::snprintf(tail, sizeof tail, "~%u", n);
  // The longer the number, the shorter the stem: ~1 leaves 6 characters (HOLIDA~1), ~10 leaves 5
  // (HOLID~10). The limit of 7 keeps at least one character of the stem.
  size_t stem_size = std::min<size_t>(p.stem.size(), kNameChars - size_t(std::min(tail_size, 7)));
  FcbName f = make_fcb(p.stem.substr(0, stem_size), p.ext);
  std::copy_n(tail, std::min<size_t>(size_t(tail_size), kNameChars - stem_size), f.chars.begin() + long(stem_size));
  return f;
}

}  // namespace

// Drops the padding of both parts and writes the dot only before a non-empty extension, so README
// comes out without one.
std::string FcbName::to_string() const {
  std::string_view all(chars.data(), chars.size());
  std::string_view name = all.substr(0, kNameChars), ext = all.substr(kNameChars);
  name = name.substr(0, name.find_last_not_of(' ') + 1);
  ext = ext.substr(0, ext.find_last_not_of(' ') + 1);
  std::string out(name);
  if (!ext.empty()) out.append(".").append(ext);
  return out;
}

// Space and dot are not accepted. Bytes from 0x80 are, for names that come from DOS; code that
// derives DOS names from host names excludes them itself.
bool is_dos_char(uint8_t c) {
  if (c >= 0x80) return true;
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'()-@^_`{}~").find(char(c)) != std::string_view::npos;
}

// Reads a name as a DOS program gives it: too long parts are cut, so longfilename.text means
// LONGFILE.TEX, and "NAME." is taken as NAME. An empty name part is refused, and with it "." and
// "..", as is a second dot.
std::optional<FcbName> parse_dos_name(std::string_view text, bool wildcards) {
  size_t dot = text.find('.');
  std::string_view name = text.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
  if (name.empty() || ext.find('.') != std::string_view::npos) return std::nullopt;
  FcbName f;
  if (!parse_part(name, wildcards, f.chars.data(), kNameChars)) return std::nullopt;
  if (!parse_part(ext, wildcards, f.chars.data() + kNameChars, kExtChars)) return std::nullopt;
  return f;
}

// The strict counterpart of parse_dos_name: answers only when the host name fits 8.3 without
// cutting or dropping anything, apart from case. readme.txt gives README.TXT, while a.b.c fails
// because its extension "b.c" holds a dot.
std::optional<FcbName> exact_dos_name(std::string_view host_name) {
  size_t dot = host_name.find('.');
  std::string_view name = host_name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view{} : host_name.substr(dot + 1);
  if (name.empty() || name.size() > kNameChars || ext.size() > kExtChars) return std::nullopt;
  if (dot != std::string_view::npos && ext.empty()) return std::nullopt;  // "NAME." is no 8.3 name
  auto valid = [](char c) { return uint8_t(c) < 0x80 && is_dos_char(uint8_t(c)); };
  if (!std::all_of(name.begin(), name.end(), valid) || !std::all_of(ext.begin(), ext.end(), valid)) {
    return std::nullopt;
  }
  return make_fcb(valid_chars(name, kNameChars), valid_chars(ext, kExtChars));
}

bool matches(const FcbName& pattern, const FcbName& name) {
  for (size_t i = 0; i < pattern.chars.size(); ++i) {
    if (pattern.chars[i] != '?' && pattern.chars[i] != name.chars[i]) return false;
  }
  return true;
}

// The part before the last dot, leading dots included: .profile is returned whole, since its only
// dot is a leading one. The result is a view into host_name and must not outlive it.
std::string_view long_base(std::string_view host_name) {
  const size_t lead = host_name.find_first_not_of('.');
  const size_t dot = host_name.rfind('.');
  if (lead == std::string_view::npos || dot == std::string_view::npos || dot < lead) return host_name;
  return host_name.substr(0, dot);
}

// The result is sorted by DOS name, which the binary searches in find_in_table and changed depend
// on. Sorting the host names first makes the outcome independent of the order in which the host
// lists them: of README.TXT and readme.txt, the capitals come first in byte order and keep
// README.TXT, and the other gets README~1.TXT.
std::vector<NamedEntry> assign_dos_names(std::vector<std::string> host_names) {
  std::sort(host_names.begin(), host_names.end());
  std::vector<NamedEntry> out;
  out.reserve(host_names.size());
  std::set<FcbName> taken;
  std::set<std::string> taken_parts;  // the name parts (before the extension) of aliases
  // Points into host_names, which therefore must not change after the sort. Names wait here until
  // every 8.3 name has had its turn, so that no alias takes a name which a file bears itself.
  std::vector<const std::string*> need_alias;
  for (const std::string& h : host_names) {
    std::optional<FcbName> own = exact_dos_name(h);
    if (own && taken.insert(*own).second) {
      out.push_back({h, *own});
    } else {
      need_alias.push_back(&h);
    }
  }
  // The names of one long base share their alias's name part, and no other alias has it: so a
  // new extension of that name part stands for the same base (see HostDirectories::new_host_name).
  std::map<std::string, unsigned> base_number;  // by the long base in capitals
  // Holds the last number tried for a stem; the search for the next name with that stem goes on
  // from there.
  std::map<std::string, unsigned> next_number;  // by stem: no rescans from ~1
  for (const std::string* h : need_alias) {
    AliasParts parts = alias_parts(*h);
    const std::string base = capitals(long_base(*h));
    if (auto group = base_number.find(base); group != base_number.end()) {
      const FcbName alias = alias_name(parts, group->second);
      // With "Holiday pictures.pcx" as HOLIDA~1.PCX, "Holiday pictures.txt" becomes HOLIDA~1.TXT.
      // If two extensions shorten to the same three characters, the insert fails and the name goes
      // on to a number of its own below.
      if (taken.insert(alias).second) {
        out.push_back({*h, alias});
        continue;
      }
    }
    unsigned& n = next_number[parts.stem];
    FcbName alias;
    // Two tests are needed: taken_parts keeps the name part of another alias out whatever its
    // extension, while taken stops a clash with a file whose own name looks like an alias, such as
    // a real HOLIDA~1.PCX.
    do alias = alias_name(parts, ++n);
    while (taken_parts.contains(name_part(alias)) || taken.contains(alias));
    taken.insert(alias);
    taken_parts.insert(name_part(alias));
    // try_emplace keeps the number the base got first, even if a later name of that base needed
    // another. alias_in_base relies on this.
    base_number.try_emplace(base, n);
    out.push_back({*h, alias});
  }
  std::sort(out.begin(), out.end(), [](const NamedEntry& a, const NamedEntry& b) { return a.dos_name < b.dos_name; });
  return out;
}

// Keeps files still being written out of the tables, and so out of lookups by name.
bool is_hidden_from_dos(std::string_view host_name) { return host_name.starts_with(kTemporaryPrefix); }

// The prefix, the process id in decimal, a dash and 16 small hex digits. temporary_owner accepts
// exactly this form, so the two must change together.
std::string temporary_name(long pid, uint64_t serial) {
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(serial));
  return std::string(kTemporaryPrefix) + std::to_string(pid) + "-" + hex;
}

// Strict on purpose of matching temporary_name alone: a leading zero, a capital hex digit or a
// serial of another length gives nullopt, so a file that merely shares the prefix is not taken for
// a temporary one.
std::optional<long> temporary_owner(std::string_view host_name) {
  constexpr size_t kSerialDigits = 16;
  if (!host_name.starts_with(kTemporaryPrefix)) return std::nullopt;
  std::string_view rest = host_name.substr(kTemporaryPrefix.size());
  long pid = 0;
  auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
  // The order matters: from_chars reports an error on empty text, so rest[0] is read only when
  // there is a character. It also reports numbers too large for long, and pid <= 0 turns away a
  // minus sign.
  if (ec != std::errc() || pid <= 0 || rest[0] == '0' || end == rest.data() + rest.size() || *end != '-') {
    return std::nullopt;
  }
  const std::string_view serial = rest.substr(size_t(end - rest.data()) + 1);
  const bool hex = serial.size() == kSerialDigits && serial.find_first_not_of("0123456789abcdef") == serial.npos;
  return hex ? std::optional(pid) : std::nullopt;
}

namespace {

// An exact match anywhere in the list goes before one that differs in case, hence two passes.
// Among several names that differ only in case, the first in DOS name order is returned.
const NamedEntry* host_name_in(const std::vector<NamedEntry>& list, std::string_view name) {
  for (const NamedEntry& e : list) {
    if (e.host_name == name) return &e;
  }
  for (const NamedEntry& e : list) {
    if (equal_ignoring_case(e.host_name, name)) return &e;
  }
  return nullptr;
}

// The alias a new host name takes beside the entries as they are when its long base has names
// among them: the name part those names share, with the new name's extension; nullopt when that
// alias is taken, or the base has no aliases yet.
std::optional<FcbName> alias_in_base(const std::vector<NamedEntry>& entries, std::string_view host_name) {
  const std::string base = capitals(long_base(host_name));
  const NamedEntry* first = nullptr;  // the base's first name in byte order has its number
  for (const NamedEntry& e : entries) {
    // Entries that go by their own 8.3 name have no alias number to share. An 8.3 host name that
    // lost its DOS name to a case variant does have an alias and counts.
    if (exact_dos_name(e.host_name) == e.dos_name || capitals(long_base(e.host_name)) != base) continue;
    // assign_dos_names works through the names in byte order, so the smallest one fixed the number
    // of the base; a later one may carry another number after a clash.
    if (!first || e.host_name < first->host_name) first = &e;
  }
  if (!first) return std::nullopt;
  const FcbName alias = make_fcb(name_part(first->dos_name), alias_parts(host_name).ext);
  const bool taken = std::any_of(entries.begin(), entries.end(), [&](const NamedEntry& e) { return e.dos_name == alias; });
  return taken ? std::nullopt : std::optional(alias);
}

}  // namespace

HostDirectories::HostDirectories(const fs::path& current) {
  std::error_code ec;
  current_ = fs::absolute(current, ec).lexically_normal();
  if (ec) current_ = current;
  // A path with a trailing separator has no filename. Without this step the first ".." in resolve
  // would strip just that separator, and the path would not compare equal to the same directory
  // written without it. The root has no relative path and stays as it is.
  if (current_.has_relative_path() && !current_.has_filename()) current_ = current_.parent_path();
}

// Answers nullptr when the directory cannot be read. The pointer leads into the cache and holds
// until that table is rebuilt, forgotten or pushed out by others.
const std::vector<NamedEntry>* HostDirectories::entries(const fs::path& directory, bool fresh) {
  if (fresh) forget(directory);
  std::error_code ec;
  // Read before the listing: if the directory changes while it is being listed, the stored time is
  // already behind and the next call builds the table again.
  fs::file_time_type modified = fs::last_write_time(directory, ec);
  if (ec || !fs::is_directory(directory, ec)) return nullptr;
  auto it = std::find_if(tables_.begin(), tables_.end(), [&](const Table& t) { return t.directory == directory; });
  if (it != tables_.end() && it->modified == modified) {
    // Moves the table to the front without copying it, so the list runs from the latest used to
    // the longest unused, which is the one dropped when the cache is full.
    tables_.splice(tables_.begin(), tables_, it);
    return &tables_.front().entries;
  }
  if (it != tables_.end()) tables_.erase(it);
  std::vector<std::string> names;
  for (fs::directory_iterator d(directory, ec), end; !ec && d != end; d.increment(ec)) {
    std::string name = d->path().filename().string();
    if (!is_hidden_from_dos(name)) names.push_back(std::move(name));
  }
  // A listing that broke off is not stored, since names missing from it would look like absent
  // files.
  if (ec) return nullptr;
  tables_.push_front({directory, modified, assign_dos_names(std::move(names))});
  if (tables_.size() > kCachedTables) tables_.pop_back();
  return &tables_.front().entries;
}

// The entry returned lives in a cached table; copy what is needed before a call that may rebuild
// or drop that table.
const NamedEntry* HostDirectories::find(const fs::path& directory, std::string_view name) {
  if (const NamedEntry* e = find_in_table(directory, name)) return e;
  // A file made by someone else within the timestamp granularity leaves the modification time
  // as it was: a name not found is looked for once more in a fresh table, unless the host has
  // no file of that name as given, in capitals or in small letters.
  if (missing_on_host(directory, name)) return nullptr;
  forget(directory);
  return find_in_table(directory, name);
}

bool HostDirectories::missing_on_host(const fs::path& directory, std::string_view name) {
  // False stands for "not certain" and makes the caller read the directory again. These names
  // cannot be checked as a plain entry of the directory.
  if (name.empty() || name.find_first_of("/\\") != std::string_view::npos || name == "." || name == "..") return false;
  std::string upper(name), lower(name);
  for (char& c : upper) c = to_upper(c);
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  struct stat st {};
  for (const std::string& host : {std::string(name), upper, lower}) {
    // lstat counts a symbolic link as present even if its target is gone. Only ENOENT proves
    // absence; any other error, such as a denied permission, leaves the question open.
    if (::lstat((directory / host).c_str(), &st) == 0 || errno != ENOENT) return false;
  }
  return true;
}

// Unlike entries, this neither checks the modification time nor changes the order of the cache.
HostDirectories::Table* HostDirectories::table_of(const fs::path& directory) {
  auto it = std::find_if(tables_.begin(), tables_.end(), [&](const Table& t) { return t.directory == directory; });
  return it == tables_.end() ? nullptr : &*it;
}

// To be asked before making, renaming or removing a file in the directory, with the answer passed
// to changed. Afterwards the time has moved through the caller's own act, and a change by someone
// else could no longer be told apart.
bool HostDirectories::current(const fs::path& directory) {
  const Table* t = table_of(directory);
  std::error_code ec;
  return t && t->modified == fs::last_write_time(directory, ec) && !ec;
}

void HostDirectories::changed(const fs::path& directory, bool was_current, const std::string& placed) {
  Table* t = table_of(directory);
  std::error_code ec;
  const fs::file_time_type modified = fs::last_write_time(directory, ec);
  // If the table was already out of date, taking over the new time would hide the other change for
  // good; it is dropped and the next lookup reads the directory.
  if (!t || !was_current || ec) return forget(directory);
  t->modified = modified;
  // Making or removing a temporary file moves the directory's time but adds no name that DOS sees,
  // so the new time is all the table needs.
  if (placed.empty() || is_hidden_from_dos(placed)) return;
  if (std::any_of(t->entries.begin(), t->entries.end(), [&](const NamedEntry& e) { return e.host_name == placed; })) {
    return;  // a file replaced: its name stays
  }
  // A new name that DOS made is an 8.3 name of its own, in capitals, which no entry had (else
  // the create would have replaced that file): assigned afresh, every other name stays as it is.
  const std::optional<FcbName> own = exact_dos_name(placed);
  auto at = own ? std::lower_bound(t->entries.begin(), t->entries.end(), *own,
                                   [](const NamedEntry& e, const FcbName& n) { return e.dos_name < n; })
                : t->entries.end();
  // Inserting at the lower bound keeps the order by DOS name. If another entry already holds this
  // DOS name, the names are given out again below.
  if (own && (at == t->entries.end() || at->dos_name != *own)) {
    t->entries.insert(at, NamedEntry{placed, *own});
    return;
  }
  // A long name of a base that has names here takes its base's alias number, as the names given
  // out again would give it; else they are given out again, without reading the directory.
  if (!own) {
    if (const std::optional<FcbName> alias = alias_in_base(t->entries, placed)) {
      const auto into = std::lower_bound(t->entries.begin(), t->entries.end(), *alias,
                                         [](const NamedEntry& e, const FcbName& n) { return e.dos_name < n; });
      t->entries.insert(into, NamedEntry{placed, *alias});
      return;
    }
  }
  std::vector<std::string> names{placed};
  names.reserve(t->entries.size() + 1);
  // The host names are moved out of the old entries, which are unusable until the assignment below
  // replaces them.
  for (NamedEntry& e : t->entries) names.push_back(std::move(e.host_name));
  t->entries = assign_dos_names(std::move(names));
}

const NamedEntry* HostDirectories::find_in_table(const fs::path& directory, std::string_view name) {
  const std::vector<NamedEntry>* list = entries(directory);
  if (!list) return nullptr;
  // The text is tried as a DOS name first, cut to 8.3 where needed, and as a host name only if no
  // entry has that DOS name. Callers that mean a host name use find_host_name, which skips the
  // first step.
  if (std::optional<FcbName> f = parse_dos_name(name, false)) {
    auto it = std::lower_bound(list->begin(), list->end(), *f,
                               [](const NamedEntry& e, const FcbName& n) { return e.dos_name < n; });
    if (it != list->end() && it->dos_name == *f) return &*it;
  }
  return host_name_in(*list, name);
}

const NamedEntry* HostDirectories::find_host_name(const fs::path& directory, std::string_view host_name) {
  // The cached table is tried first, then one read afresh.
  for (bool fresh : {false, true}) {
    const std::vector<NamedEntry>* list = entries(directory, fresh);
    if (const NamedEntry* e = list ? host_name_in(*list, host_name) : nullptr) return e;
    if (missing_on_host(directory, host_name)) break;  // as find(): a file made meanwhile by someone else
  }
  return nullptr;
}

std::optional<std::string> HostDirectories::new_host_name(const fs::path& directory, std::string_view dos_name) {
  const std::optional<FcbName> name = parse_dos_name(dos_name, false);
  const bool plain_ascii = std::all_of(dos_name.begin(), dos_name.end(), [](char c) { return uint8_t(c) < 0x80; });
  if (!name || !plain_ascii) return std::nullopt;
  // A name announced by expect_long_name goes before anything derived from the table.
  if (auto it = expected_.find({directory, *name}); it != expected_.end()) return it->second;
  const std::string part = name_part(*name);
  const std::string dos = name->to_string();
  // Keeps its dot: HOLIDA~1.TXT less its name part leaves ".TXT". Without an extension it stays
  // empty.
  const std::string extension = part.size() < dos.size() ? dos.substr(part.size()) : std::string();
  if (const std::vector<NamedEntry>* list = entries(directory)) {
    for (const NamedEntry& e : *list) {
      // Only long host names lend their base. A file whose own name is 8.3 is passed over even if
      // it goes by an alias.
      if (name_part(e.dos_name) != part || exact_dos_name(e.host_name)) continue;
      const bool small = std::none_of(e.host_name.begin(), e.host_name.end(), [](char c) { return c >= 'A' && c <= 'Z'; }) &&
                         std::any_of(e.host_name.begin(), e.host_name.end(), [](char c) { return c >= 'a' && c <= 'z'; });
      std::string ext = extension;
      // The extension follows the style of the existing name: beside "holiday pictures.pcx",
      // HOLIDA~1.TXT becomes "holiday pictures.txt"; beside "Holiday pictures.pcx" it becomes
      // "Holiday pictures.TXT".
      if (small) std::transform(ext.begin(), ext.end(), ext.begin(), [](char c) { return char(std::tolower(uint8_t(c))); });
      return std::string(long_base(e.host_name)) + ext;
    }
  }
  return dos;
}

// Answers the DOS name under which a program can reach host_name, whether or not the file exists.
// For a file yet to be made it records the pair, so that a create of that DOS name in the same
// directory gets host_name through new_host_name.
std::string HostDirectories::expect_long_name(const fs::path& directory, const std::string& host_name) {
  if (const NamedEntry* e = find_host_name(directory, host_name)) return e->dos_name.to_string();
  // The alias the new name would have beside the names as they are now, never one of theirs.
  static const std::vector<NamedEntry> kNone;
  const std::vector<NamedEntry>* list = entries(directory);
  // A directory that cannot be read is treated as one without names.
  if (!list) list = &kNone;
  std::set<FcbName> taken;
  std::set<std::string> taken_parts;
  for (const NamedEntry& e : *list) {
    taken.insert(e.dos_name);
    if (exact_dos_name(e.host_name) != e.dos_name) taken_parts.insert(name_part(e.dos_name));
  }
  // The choice follows assign_dos_names: the name's own 8.3 form if free, then the alias number of
  // its base, then the first free number.
  std::optional<FcbName> alias = exact_dos_name(host_name);
  if (alias && taken.contains(*alias)) alias.reset();
  if (!alias) alias = alias_in_base(*list, host_name);
  const AliasParts parts = alias_parts(host_name);
  for (unsigned n = 1; !alias; ++n) {
    const FcbName fresh = alias_name(parts, n);
    if (!taken_parts.contains(name_part(fresh)) && !taken.contains(fresh)) alias = fresh;
  }
  // A name that is already its own DOS name in capitals needs no record, as new_host_name would
  // give the same. For letter.txt the record under LETTER.TXT is what preserves the small letters.
  if (alias->to_string() != host_name) expected_[{directory, *alias}] = host_name;
  return alias->to_string();
}

void HostDirectories::forget(const fs::path& directory) {
  tables_.remove_if([&](const Table& t) { return t.directory == directory; });
}

// Turns a DOS path into a host directory and a last part that is not looked up, since it may name
// a file yet to be made. From the current directory /data, SUB\A.TXT gives /data joined with the
// host name of SUB, and A.TXT as last.
ResolvedPath HostDirectories::resolve(std::string_view path) {
  ResolvedPath out;
  if (path.size() > kMaxPath) return {error::kPathNotFound, {}, {}};
  if (path.size() >= 2 && path[1] == ':') {
    if (to_upper(path[0]) != 'C') return {error::kInvalidDrive, {}, {}};
    path.remove_prefix(2);
  }
  bool absolute = !path.empty() && (path[0] == '\\' || path[0] == '/');
  out.directory = absolute ? current_.root_path() : current_;
  if (out.directory.empty()) out.directory = fs::path("/");
  std::vector<std::string_view> parts;
  size_t start = 0;
  // Running up to and including path.size() stores the final part even when it is empty, so parts
  // has at least one element and parts.back() below is valid. A path that ends in a separator
  // gives an empty last.
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '\\' || path[i] == '/') {
      parts.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    std::string_view part = parts[i];
    if (part.empty() || part == ".") continue;  // a leading or doubled separator
    if (part == "..") {
      // parent_path of the root is the root again, so climbing above it has to be refused
      // explicitly.
      if (out.directory == out.directory.root_path()) return {error::kPathNotFound, {}, {}};
      out.directory = out.directory.parent_path();
      continue;
    }
    const NamedEntry* e = find(out.directory, part);
    std::error_code ec;
    if (!e || !fs::is_directory(out.directory / e->host_name, ec)) return {error::kPathNotFound, {}, {}};
    // Uses the host's spelling, not the program's, so that the path works on a case-sensitive host
    // and for aliases.
    out.directory /= e->host_name;
  }
  out.last = std::string(parts.back());
  return out;
}

}  // namespace platform::dos
