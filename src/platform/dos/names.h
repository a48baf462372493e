#pragma once
#include <array>
#include <compare>
#include <cstdint>
#include <filesystem>
#include <list>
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
  auto operator<=>(const FcbName&) const = default;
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

// Gives every host name of one directory its DOS name: its own when it is a valid 8.3 name and
// the first (in byte order of the host names) to claim it, else an alias NAME~N.EXT made of
// the first valid characters of the name and of its last extension, N counting up from 1 until
// the name is unused. The answer is sorted by DOS name. Host names are taken as given: the
// caller leaves out the names no search may show (see is_hidden_from_dos).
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

  ResolvedPath resolve(std::string_view dos_path);
  // The entries of a directory, sorted by DOS name; nullptr when it cannot be read.
  // fresh: read the directory again rather than trust its modification time.
  const std::vector<NamedEntry>* entries(const std::filesystem::path& directory, bool fresh = false);
  // The entry that a name without wildcards stands for: by DOS name, else by host name.
  const NamedEntry* find(const std::filesystem::path& directory, std::string_view name);
  void forget(const std::filesystem::path& directory);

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
};

}  // namespace platform::dos
