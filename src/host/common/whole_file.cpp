#include "host/common/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <random>
#include <set>

#include "platform/dos/temporary_files.h"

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
  const bool exists = ::lstat(target.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) return false;
  if (exists && present == WhenPresent::Refuse) {
    errno = EEXIST;
    return false;
  }
  // A symbolic link is a name like any other, replaced by the new file; a directory, a device or
  // a pipe is never replaced.
  if (exists && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
    errno = EINVAL;
    return false;
  }
  const bool replacing = exists && S_ISREG(st.st_mode);
  const fs::path directory = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  remove_leftovers_once(directory);
  uint64_t serial = next_serial();
  std::optional<platform::dos::TemporaryFile> temporary = platform::dos::make_temporary(directory, serial);
  if (!temporary) return false;
  // A replace is flushed before the rename, as the DOS file layer does; a new file need not be.
  const bool written = write_all(temporary->fd, bytes);
  const mode_t mode = replacing ? st.st_mode : platform::dos::new_file_mode();
  const bool closed = platform::dos::close_written(*temporary, mode, replacing && written);
  if (written && closed && platform::dos::put_temporary_in_place(*temporary, target, present == WhenPresent::Replace))
    return true;
  platform::dos::discard_temporary(*temporary);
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

std::optional<std::vector<uint8_t>> read_standard_input() {
  std::vector<uint8_t> bytes;
  uint8_t block[65536];
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) return bytes;
    bytes.insert(bytes.end(), block, block + n);
  }
}

bool write_standard_output(std::span<const uint8_t> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

}  // namespace host
