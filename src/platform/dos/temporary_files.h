#pragma once
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>

// The files a writer fills beside the file they are to become (named temporary_name(), see
// names.h), so that a target is its old self or the whole new file, never a part of it.
namespace platform::dos {

// A temporary file while it is written. It is made new (O_EXCL) with mode 0600, so that nobody
// else opens it meanwhile, and locked (flock) through a second descriptor until it is in place
// or removed: a clean-up in another process, another PID namespace or on another host of a
// network file system sees that it is in use.
struct TemporaryFile {
  int fd = -1;    // written through
  int lock = -1;  // holds the lock
  std::filesystem::path path;
};

// In the directory, under the first free name from serial on (which it counts up); nullopt with
// errno set.
std::optional<TemporaryFile> make_temporary(const std::filesystem::path& directory, uint64_t& serial);

// Gives the written file its mode, flushes it to the disk when asked, and closes the descriptor
// written through (the lock stays): false when a write turns out to have failed.
bool close_written(TemporaryFile& file, mode_t mode, bool flush);

// Renames the file to the target, replacing the directory entry of that name (a symbolic link
// included, never its target); without replace only to a name not taken (errno EEXIST). The
// lock goes either way; on failure the file stays for discard_temporary().
bool put_temporary_in_place(TemporaryFile& file, const std::filesystem::path& target, bool replace);

// Removes the file and lets its lock go.
void discard_temporary(TemporaryFile& file);

// The mode a new file gets: 0666 less the umask the program started with.
mode_t new_file_mode();

// Removes the temporary files in the directory that a killed writer left: those of the exact
// name pattern, whose process is gone, whose lock nobody holds and that have not changed for
// kLeftoverMinutes. Every other file stays.
inline constexpr int kLeftoverMinutes = 10;
void remove_leftover_temporaries(const std::filesystem::path& directory);

}  // namespace platform::dos
