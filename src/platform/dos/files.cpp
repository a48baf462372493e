// DOS file handles (functions 3Ch to 42h) over host files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <random>
#include <vector>

#include "platform/dos/calls.h"
#include "platform/dos/dos.h"
#include "platform/machine.h"

namespace platform {

namespace fs = std::filesystem;
using namespace dos;

namespace {

bool is_read_only(const struct stat& st) { return (st.st_mode & 0222) == 0; }

// DOS cannot address a file position beyond 32 bits.
uint16_t clamp_to_position_space(uint32_t position, uint16_t count) {
  return uint16_t(std::min<uint64_t>(count, 0xFFFFFFFFull - position));
}

}  // namespace

int Dos::open_files() const {
  return int(
      std::count_if(handles_.begin(), handles_.end(), [](const Handle& h) { return h.kind == Handle::Kind::File; }));
}

std::optional<uint16_t> Dos::free_handle() {
  for (uint16_t h = 0; h < kHandles; ++h) {
    if (handles_[h].kind == Handle::Kind::Closed) return h;
  }
  return std::nullopt;
}

Dos::Handle* Dos::handle_of(Regs& r) {
  if (r.bx >= kHandles || handles_[r.bx].kind == Handle::Kind::Closed) {
    fail(r, error::kInvalidHandle);
    return nullptr;
  }
  return &handles_[r.bx];
}

void Dos::create(Regs& r) {
  bool too_long = false;
  std::string path = read_path(r.ds, r.dx, too_long);
  if (too_long) return void(fail(r, error::kPathNotFound));
  if (r.cx & (attr::kVolume | attr::kDirectory)) return void(fail(r, error::kAccessDenied));
  std::optional<uint16_t> slot = free_handle();
  if (!slot) return void(fail(r, error::kTooManyOpenFiles));
  ResolvedPath p = directories_.resolve(path);
  if (p.error) return void(fail(r, p.error));
  OpenFile f;
  f.access = kAccessReadWrite;
  f.read_only_at_close = (r.cx & attr::kReadOnly) != 0;
  bool made = false;
  const NamedEntry* e = directories_.find(p.directory, p.last);
  const std::optional<std::string> host_name = e ? std::nullopt : directories_.new_host_name(p.directory, p.last);
  // The long name of an alias may be a file DOS shows under another alias, or in other capitals.
  if (!e && host_name) e = directories_.find_host_name(p.directory, *host_name);
  if (e) {
    made = create_replacement(r, p.directory / e->host_name, f);
  } else {
    made = create_new(r, p.directory, host_name, f);
  }
  if (!made) return;
  handles_[*slot] = {Handle::Kind::File, std::move(f)};
  r.ax = *slot;
}

// The old file stays as it is until close puts the complete new contents in its place. A name
// that is a symbolic link is replaced as a new file would be: the file it names is never touched.
bool Dos::create_replacement(Regs& r, const fs::path& named, OpenFile& f) {
  struct stat st {};
  if (::lstat(named.c_str(), &st) != 0) return fail(r, error::kAccessDenied);
  const bool link = S_ISLNK(st.st_mode);
  if (!link && (!S_ISREG(st.st_mode) || is_read_only(st))) return fail(r, error::kAccessDenied);
  if (!open_temporary(named.parent_path(), f)) return fail(r, error::kAccessDenied);
  if (!link) f.replaced_mode = st.st_mode;
  f.target = named;
  return true;
}

bool Dos::create_new(Regs& r, const fs::path& directory, const std::optional<std::string>& host_name, OpenFile& f) {
  if (!host_name) return fail(r, error::kPathNotFound);
  if (!open_temporary(directory, f)) return fail(r, errno == ENOENT ? error::kPathNotFound : error::kAccessDenied);
  f.target = directory / *host_name;
  return true;
}

bool Dos::open_temporary(const fs::path& directory, OpenFile& f) {
  remove_leftovers(directory);
  if (next_temporary_ == 0) next_temporary_ = (uint64_t(std::random_device{}()) << 32) | std::random_device{}();
  const bool current = directories_.current(directory);
  f.temporary = make_temporary(directory, next_temporary_);
  if (!f.temporary) return false;
  directories_.changed(directory, current);
  f.fd = f.temporary->fd;
  return true;
}

// Once a run for each directory.
void Dos::remove_leftovers(const fs::path& directory) {
  if (swept_.insert(directory).second) remove_leftover_temporaries(directory);
}

const Dos::OpenFile* Dos::create_in_progress(const fs::path& target) const {
  for (const Handle& h : handles_) {
    if (h.kind == Handle::Kind::File && h.file.temporary && h.file.target == target) return &h.file;
  }
  return nullptr;
}

void Dos::open(Regs& r) {
  uint8_t access = r.al & 0x07;  // the sharing and inheritance bits change nothing here
  if (access > kAccessReadWrite) return void(fail(r, error::kInvalidAccess));
  bool too_long = false;
  std::string path = read_path(r.ds, r.dx, too_long);
  if (too_long) return void(fail(r, error::kPathNotFound));
  std::optional<uint16_t> slot = free_handle();
  if (!slot) return void(fail(r, error::kTooManyOpenFiles));
  ResolvedPath p = directories_.resolve(path);
  if (p.error) return void(fail(r, p.error));
  fs::path target;
  if (const NamedEntry* e = directories_.find(p.directory, p.last)) target = p.directory / e->host_name;
  // A file being created is there for DOS, with what has been written so far.
  const std::optional<std::string> new_name = target.empty() ? directories_.new_host_name(p.directory, p.last) : std::nullopt;
  const OpenFile* creating = create_in_progress(new_name ? p.directory / *new_name : target);
  if (creating) target = creating->temporary->path;
  if (target.empty()) return void(fail(r, error::kFileNotFound));
  struct stat st {};
  if (::stat(target.c_str(), &st) != 0) return void(fail(r, error::kFileNotFound));
  if (!S_ISREG(st.st_mode) || (access != kAccessRead && is_read_only(st))) {
    return void(fail(r, error::kAccessDenied));
  }
  int flags = access == kAccessRead ? O_RDONLY : access == kAccessWrite ? O_WRONLY : O_RDWR;
  int fd = ::open(target.c_str(), flags | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return void(fail(r, errno == ENOENT ? error::kFileNotFound : error::kAccessDenied));
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {  // replaced by something else meanwhile
    ::close(fd);
    return void(fail(r, error::kAccessDenied));
  }
  OpenFile f;
  f.fd = fd;
  f.access = access;
  f.target = creating ? creating->target : target;
  handles_[*slot] = {Handle::Kind::File, std::move(f)};
  r.ax = *slot;
}

// Closes the host file; a create in progress is completed or discarded. False when complete
// new contents could not be put in place.
bool Dos::finish(OpenFile& f) {
  if (!f.temporary) {
    const bool ok = ::close(f.fd) == 0;
    f.fd = -1;
    return ok;
  }
  struct stat st {};
  const bool empty = ::fstat(f.fd, &st) != 0 || st.st_size == 0;
  const bool complete = !f.failed && !empty;
  const bool placed = complete && put_in_place(f);
  const int error = complete && !placed ? errno : 0;
  if (!placed) {
    const fs::path directory = f.temporary->path.parent_path();
    const bool current = directories_.current(directory);
    discard_temporary(*f.temporary);
    directories_.changed(directory, current);
  }
  last_save_ = Save{f.target,
                    placed                   ? SaveOutcome::Written
                    : (complete || f.failed) ? SaveOutcome::Failed
                                             : SaveOutcome::Empty,
                    error};
  f.fd = -1;
  f.temporary.reset();
  // The program already heard of a failed write; a save it thinks complete must not fail silently.
  return placed || !complete;
}

// Closes the temporary file and renames it to the target, with the replaced file's mode or a new
// file's. A replace is flushed first, so that the old contents go only once the new are on the
// disk; a new file is not (a flush costs more than the whole save, and a power cut then loses no
// old contents).
bool Dos::put_in_place(OpenFile& f) {
  mode_t mode = f.replaced_mode.value_or(new_file_mode());
  if (f.read_only_at_close) mode &= ~mode_t(0222);
  if (!close_written(*f.temporary, mode, f.replaced_mode.has_value())) return false;
  const fs::path directory = f.target.parent_path();
  const bool current = directories_.current(directory);
  if (!put_temporary_in_place(*f.temporary, f.target, true)) return false;
  directories_.changed(directory, current, f.target.filename().string());
  return true;
}

void Dos::close(Regs& r) {
  Handle* h = handle_of(r);
  if (!h) return;
  bool ok = h->kind != Handle::Kind::File || finish(h->file);
  *h = Handle{};
  if (!ok) fail(r, error::kWriteFault);
}

void Dos::close_all() {
  for (Handle& h : handles_) {
    if (h.kind != Handle::Kind::File) continue;
    finish(h.file);
    h = Handle{};
  }
}

void Dos::read(Regs& r) {
  Handle* h = handle_of(r);
  if (!h) return;
  if (h->kind == Handle::Kind::Device) return void(r.ax = 0);  // the console has nothing typed ahead
  OpenFile& f = h->file;
  if (f.access == kAccessWrite) return void(fail(r, error::kAccessDenied));
  std::vector<uint8_t> buffer(clamp_to_position_space(f.position, r.cx));
  size_t got = 0;
  while (got < buffer.size()) {
    ssize_t n = ::pread(f.fd, buffer.data() + got, buffer.size() - got, off_t(f.position) + off_t(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return void(fail(r, error::kReadFault));
    if (n == 0) break;
    got += size_t(n);
  }
  // Into modelled memory in one block, so that video memory sees the adapter's write logic.
  pc_.memory().write(r.ds, r.dx, std::span<const uint8_t>(buffer.data(), got));
  f.position += uint32_t(got);
  r.ax = uint16_t(got);
}

// Answers the bytes written; a full disk ends the write short, a host error before any byte
// is written answers nullopt.
std::optional<uint16_t> Dos::write_to_host(OpenFile& f, const uint8_t* data, uint16_t count) {
  size_t allowed = count;
  if (disk_free_bytes_) allowed = size_t(std::min<uint64_t>(allowed, *disk_free_bytes_));
  size_t done = 0;
  while (done < allowed) {
    ssize_t n = ::pwrite(f.fd, data + done, allowed - done, off_t(f.position) + off_t(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != ENOSPC && errno != EDQUOT && done == 0) return std::nullopt;
    if (n <= 0) break;
    done += size_t(n);
  }
  if (disk_free_bytes_) *disk_free_bytes_ -= done;
  if (done < count) f.failed = true;
  f.position += uint32_t(done);
  return uint16_t(done);
}

void Dos::write(Regs& r) {
  Handle* h = handle_of(r);
  if (!h) return;
  if (h->kind == Handle::Kind::Device) return void(r.ax = r.cx);
  OpenFile& f = h->file;
  if (f.access == kAccessRead) return void(fail(r, error::kAccessDenied));
  if (fail_next_write_) {
    fail_next_write_ = false;
    f.failed = true;
    return void(fail(r, error::kWriteFault));
  }
  if (r.cx == 0) {  // DOS cuts (or extends) the file at the current position
    if (::ftruncate(f.fd, off_t(f.position)) != 0) {
      f.failed = true;
      return void(fail(r, error::kWriteFault));
    }
    return void(r.ax = 0);
  }
  std::vector<uint8_t> buffer(clamp_to_position_space(f.position, r.cx));
  pc_.memory().read(r.ds, r.dx, buffer);
  std::optional<uint16_t> written = write_to_host(f, buffer.data(), uint16_t(buffer.size()));
  if (!written) {
    f.failed = true;
    return void(fail(r, error::kWriteFault));
  }
  r.ax = *written;
}

void Dos::seek(Regs& r) {
  Handle* h = handle_of(r);
  if (!h) return;
  if (r.al > kSeekEnd) return void(fail(r, error::kInvalidFunction));
  if (h->kind == Handle::Kind::Device) return void(r.ax = r.dx = 0);
  int64_t distance = int32_t((uint32_t(r.cx) << 16) | r.dx);
  OpenFile& f = h->file;
  int64_t base = 0;
  struct stat st {};
  if (r.al == kSeekCur) base = f.position;
  if (r.al == kSeekEnd) base = ::fstat(f.fd, &st) == 0 ? int64_t(st.st_size) : 0;
  int64_t position = base + distance;
  if (position < 0 || position > int64_t(0xFFFFFFFF)) return void(fail(r, error::kSeekError));
  f.position = uint32_t(position);
  r.dx = uint16_t(uint64_t(position) >> 16);
  r.ax = uint16_t(position);
}

}  // namespace platform
