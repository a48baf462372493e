#include "host/common/whole_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <optional>
#include <random>
#include <set>

#include "platform/dos/names.h"

namespace host {
namespace {

namespace fs = std::filesystem;

uint64_t next_serial() {
  static std::atomic<uint64_t> serial{(uint64_t(std::random_device{}()) << 32) | std::random_device{}()};
  return serial++;
}

// Once a run for each directory, as the DOS file layer does for its own.
void remove_leftovers_once(const fs::path& directory) {
  static std::mutex guard;
  static std::set<fs::path> swept;
  std::lock_guard lock(guard);
  if (swept.insert(directory).second) platform::dos::remove_leftover_temporaries(directory);
}

int open_temporary(const fs::path& directory, fs::path& temporary) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    temporary = directory / platform::dos::temporary_name(long(::getpid()), next_serial());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

bool write_all(int fd, std::span<const uint8_t> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

bool put_in_place(const fs::path& temporary, const fs::path& target, WhenPresent present) {
  if (present == WhenPresent::Replace) return ::rename(temporary.c_str(), target.c_str()) == 0;
#ifdef RENAME_NOREPLACE
  if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
#endif
  // A file system without the no-replace rename: a second link fails the same way on a taken name.
  if (::link(temporary.c_str(), target.c_str()) != 0) return false;
  ::unlink(temporary.c_str());
  return true;
}

// Through a symbolic link to the file it names. A target that is there but no plain file (a
// directory, a device, a pipe) is never replaced: the answer is nullopt.
std::optional<fs::path> real_target(const fs::path& target, struct stat& st, bool& exists) {
  exists = false;
  fs::path real = target;
  if (::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    std::error_code ec;
    real = fs::canonical(target, ec);
    if (ec) return std::nullopt;  // a link to nowhere
  }
  if (::stat(real.c_str(), &st) != 0) return errno == ENOENT ? std::optional(real) : std::nullopt;
  exists = true;
  if (!S_ISREG(st.st_mode)) {
    errno = EINVAL;
    return std::nullopt;
  }
  return real;
}

std::optional<std::vector<uint8_t>> read_plain_file(int fd, uint64_t offset, size_t limit) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::nullopt;
  if (!S_ISREG(st.st_mode)) {
    errno = EINVAL;
    return std::nullopt;
  }
  const uint64_t size = uint64_t(st.st_size);
  std::vector<uint8_t> bytes(offset < size ? size_t(std::min<uint64_t>(size - offset, limit)) : 0);
  size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::pread(fd, bytes.data() + got, bytes.size() - got, off_t(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;  // the file got shorter meanwhile
    got += size_t(n);
  }
  bytes.resize(got);
  return bytes;
}

}  // namespace

bool write_whole_file(const fs::path& target, std::span<const uint8_t> bytes, WhenPresent present) {
  struct stat st {};
  bool exists = false;
  const std::optional<fs::path> real = real_target(target, st, exists);
  if (!real) return false;
  if (exists && present == WhenPresent::Refuse) {
    errno = EEXIST;
    return false;
  }
  const fs::path directory = real->parent_path().empty() ? fs::path(".") : real->parent_path();
  remove_leftovers_once(directory);
  fs::path temporary;
  const int fd = open_temporary(directory, temporary);
  if (fd < 0) return false;
  if (exists) ::fchmod(fd, st.st_mode & 07777);  // a replaced file keeps its permissions
  // A replace is flushed before the rename, as the DOS file layer does; a new file need not be.
  const bool complete = write_all(fd, bytes) && (!exists || ::fsync(fd) == 0);
  const bool closed = ::close(fd) == 0;
  if (complete && closed && put_in_place(temporary, *real, present)) return true;
  const int why = errno;
  ::unlink(temporary.c_str());
  errno = why;
  return false;
}

std::optional<std::vector<uint8_t>> read_file(const fs::path& file, uint64_t offset, size_t limit) {
  // Without O_NONBLOCK a named pipe would hold the open until someone writes to it.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  std::optional<std::vector<uint8_t>> bytes = read_plain_file(fd, offset, limit);
  const int why = errno;
  ::close(fd);
  errno = why;
  return bytes;
}

}  // namespace host
