#include "platform/dos/temporary_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos/names.h"

namespace platform::dos {

namespace {

namespace fs = std::filesystem;

// Read before main, while no other thread can create a file between the two calls.
const mode_t kStartingUmask = [] {
#ifdef __EMSCRIPTEN__
  // The browser's C library keeps no umask (umask() answers 0777 whatever was set): files are
  // made as under the usual 022.
  return mode_t(022);
#else
  const mode_t mask = ::umask(0077);
  ::umask(mask);
  return mask;
#endif
}();

void close_quietly(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

bool process_gone(long pid) { return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH; }

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The leftover's test, made on the file itself (never through a link, never opening what is no
// plain file), and its removal while the lock is held, if the name still stands for it.
void remove_if_left_over(int directory, const char* name) {
  const time_t settled = ::time(nullptr) - kLeftoverMinutes * 60;
  struct stat named {};
  if (::fstatat(directory, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode) || named.st_nlink != 1 ||
      named.st_mtime >= settled) {
    return;
  }
  const int fd = ::openat(directory, name, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return;  // another user's, or gone already
  struct stat opened {};
  if (::fstat(fd, &opened) == 0 && same_file(opened, named) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
      ::fstatat(directory, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && same_file(opened, named)) {
    ::unlinkat(directory, name, 0);
  }
  ::close(fd);
}

// The no-replace rename where the C library has it; elsewhere (EINVAL) the caller links instead.
bool renamed_unless_taken(const fs::path& from, const fs::path& to) {
#ifdef RENAME_NOREPLACE
  return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
#else
  (void)from, (void)to;
  errno = EINVAL;
  return false;
#endif
}

}  // namespace

std::optional<TemporaryFile> make_temporary(const fs::path& directory, uint64_t& serial) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    TemporaryFile file;
    file.path = directory / temporary_name(long(::getpid()), serial++);
    file.fd = ::open(file.path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (file.fd < 0) {
      if (errno == EEXIST) continue;
      return std::nullopt;
    }
    file.lock = ::fcntl(file.fd, F_DUPFD_CLOEXEC, 0);
    // A file system without locks (ENOLCK) still takes the file: its age keeps it from a clean-up.
    if (file.lock < 0 || (::flock(file.lock, LOCK_EX | LOCK_NB) != 0 && errno != ENOLCK)) {
      const int why = errno;
      discard_temporary(file);
      errno = why;
      return std::nullopt;
    }
    return file;
  }
  errno = EEXIST;
  return std::nullopt;
}

bool close_written(TemporaryFile& file, mode_t mode, bool flush) {
  bool ok = ::fchmod(file.fd, mode & 07777) == 0;
  ok = (!flush || ::fsync(file.fd) == 0) && ok;
  ok = ::close(file.fd) == 0 && ok;
  file.fd = -1;
  return ok;
}

bool put_temporary_in_place(TemporaryFile& file, const fs::path& target, bool replace) {
  bool placed = false;
  if (replace) {
    placed = ::rename(file.path.c_str(), target.c_str()) == 0;
  } else if (renamed_unless_taken(file.path, target)) {
    placed = true;
  } else if (errno == EINVAL || errno == ENOSYS) {
    // A file system without the no-replace rename: a second link fails the same way on a taken name.
    placed = ::link(file.path.c_str(), target.c_str()) == 0;
    if (placed) ::unlink(file.path.c_str());
  }
  const int why = errno;
  if (placed) close_quietly(file.lock);
  errno = why;
  return placed;
}

void discard_temporary(TemporaryFile& file) {
  const int why = errno;
  close_quietly(file.fd);
  if (!file.path.empty()) ::unlink(file.path.c_str());
  close_quietly(file.lock);
  errno = why;
}

mode_t new_file_mode() { return 0666 & ~kStartingUmask; }

void remove_leftover_temporaries(const fs::path& directory) {
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  DIR* listing = ::fdopendir(fd);
  if (!listing) {
    ::close(fd);
    return;
  }
  while (const dirent* entry = ::readdir(listing)) {
    const std::optional<long> owner = temporary_owner(entry->d_name);
    if (owner && process_gone(*owner)) remove_if_left_over(fd, entry->d_name);
  }
  ::closedir(listing);
}

}  // namespace platform::dos
