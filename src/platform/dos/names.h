#pragma once
#include <array>
#include <compare>
#include <cstdint>
#include <filesystem>
#include <list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::dos {

// An 8.3 name as DOS keeps it in a directory entry: 8 name and 3 extension characters,
// blank-padded, in capitals. In a search pattern '?' stands for any character, or for the end.
// Ordering is by name, then extension, the order in which a search yields names.
struct FcbName {
  std::array<char, 11> chars{' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  bool operator==(const FcbName&) const = default;
  // Character by character, as chars compare (written out: not every standard library has
  // std::array's <=>).
  std::strong_ordering operator<=>(const FcbName& other) const {
    for (size_t i = 0; i < chars.size(); ++i)
      if (chars[i] != other.chars[i]) return chars[i] <=> other.chars[i];
    return std::strong_ordering::equal;
  }
  // "NAME.EXT", or "NAME" when there is no extension.
  std::string to_string() const;
};

// May the byte stand in a DOS file name? (Letters of either case, digits, ! # $ % & ' ( ) - @
// ^ _ ` { } ~ and the code-page characters from 0x80 up.)
bool is_dos_char(uint8_t c);

// Reads a name the way DOS does for its file functions: capitals, the name part cut at 8 and
// the extension at 3 characters; with wildcards '*' fills the rest of its part with '?'.
// nullopt for a character DOS does not allow, an empty name part, or a second dot.
std::optional<FcbName> parse_dos_name(std::string_view text, bool wildcards);

// The host name itself when it is a valid 8.3 name (in any case), else nullopt.
std::optional<FcbName> exact_dos_name(std::string_view host_name);

// Does the DOS name match the pattern (both in FCB form)?
bool matches(const FcbName& pattern, const FcbName& name);

struct NamedEntry {
  std::string host_name;
  FcbName dos_name;
};

// A host name without its last extension: "holiday photo" of "holiday photo.pcx", ".profile"
// of ".profile".
std::string_view long_base(std::string_view host_name);

// Gives every host name of one directory its DOS name: its own when it is a valid 8.3 name and
// the first (in byte order of the host names) to claim it, else an alias NAME~N.EXT made of
// the first valid characters of the name and of its last extension. The names of one long base
// (case aside) share N, the first N from 1 up whose NAME~N no other alias has, so that
// "holiday photo.pcx" and "holiday photo.ogf" are HOLIDA~1.PCX and HOLIDA~1.OGF; a name whose
// alias is taken in its base's NAME~N gets an N of its own. The answer is sorted by DOS name.
// Host names are taken as given: the caller leaves out the names no search may show (see
// is_hidden_from_dos).
std::vector<NamedEntry> assign_dos_names(std::vector<std::string> host_names);

// A file being created is written to a temporary file beside it, named with this prefix, the id
// of the writing process and a serial number of 16 hexadecimal digits (.~mavrok-PID-SERIAL; see
// temporary_files.h); DOS never shows a name of this prefix.
inline constexpr std::string_view kTemporaryPrefix = ".~mavrok-";
bool is_hidden_from_dos(std::string_view host_name);
std::string temporary_name(long pid, uint64_t serial);
// The id of the process that wrote the temporary file; nullopt for any name not made by
// temporary_name (a user's own ".~mavrok-4000000-notes" among them).
std::optional<long> temporary_owner(std::string_view host_name);

// Where a DOS path leads on the host: the directory its last component lies in, and that
// component as given. error is a DOS error code (0 when resolved).
struct ResolvedPath {
  uint16_t error = 0;
  std::filesystem::path directory;
  std::string last;
};

// The host directories as DOS sees them, with their name tables cached. A table is read again
// when the directory's modification time changes, or when forget() says DOS changed it.
//
// Paths: "C:" (or no drive) is the current drive, every other drive letter is invalid (error
// 0x0F). A relative path starts in the DOS root directory (the current directory); an absolute
// path (starting with \ or /) starts at the host's root directory. Components are separated by
// \ or /, "." and ".." have their usual meaning, and each other directory component is looked
// up by its DOS name (8.3 or alias) or, failing that, by the host name itself, case-insensitively.
class HostDirectories {
 public:
  static constexpr size_t kMaxPath = 260;  // longest path accepted, without the terminator

  explicit HostDirectories(const std::filesystem::path& current);
  // DOS's current directory, where a bare name lies.
  const std::filesystem::path& current_directory() const { return current_; }

  ResolvedPath resolve(std::string_view dos_path);
  // The entries of a directory, sorted by DOS name; nullptr when it cannot be read.
  // fresh: read the directory again rather than trust its modification time.
  const std::vector<NamedEntry>* entries(const std::filesystem::path& directory, bool fresh = false);
  // The entry that a name without wildcards stands for: by DOS name, else by host name.
  const NamedEntry* find(const std::filesystem::path& directory, std::string_view name);
  // The entry of a host name, as given or case aside; never by the DOS name it reads as
  // ("verylongname.ogf" is not VERYLONG.OGF).
  const NamedEntry* find_host_name(const std::filesystem::path& directory, std::string_view host_name);
  void forget(const std::filesystem::path& directory);

  // The host name a create of a DOS name makes where no entry has that name, as a DOS with long
  // names does: a name announced by expect_long_name; else, when the name's first part is the
  // alias of a long host name (HOLIDA~1 of "holiday photo.pcx"), that long base with the new
  // extension ("holiday photo.ogf", its extension in small letters when the long name has no
  // capitals); else the DOS name in capitals. nullopt for a name DOS does not create.
  std::optional<std::string> new_host_name(const std::filesystem::path& directory, std::string_view dos_name);
  // The DOS name that makes or replaces the host file of that name in the directory: the name of
  // the entry it already has (case aside), else the alias the new file will have, which a create
  // then makes under the host name.
  std::string expect_long_name(const std::filesystem::path& directory, const std::string& host_name);

  // DOS's own changes, so that a batch of saves does not read the directory again after each:
  // current() before a change says whether the table holds the directory as it is; changed()
  // after it brings such a table up to date (a hidden file came or went, or a file was put in
  // place under host_name), and forgets any other.
  bool current(const std::filesystem::path& directory);
  void changed(const std::filesystem::path& directory, bool was_current, const std::string& placed = {});

 private:
  struct Table {
    std::filesystem::path directory;
    std::filesystem::file_time_type modified;
    std::vector<NamedEntry> entries;
  };
  static constexpr size_t kCachedTables = 8;

  const NamedEntry* find_in_table(const std::filesystem::path& directory, std::string_view name);
  Table* table_of(const std::filesystem::path& directory);
  bool missing_on_host(const std::filesystem::path& directory, std::string_view name);

  std::filesystem::path current_;
  std::list<Table> tables_;  // most recently used first
  std::map<std::pair<std::filesystem::path, FcbName>, std::string> expected_;  // by expect_long_name
};

}  // namespace platform::dos
