#pragma once
#include <cstdint>
#include <optional>

#include "platform/machine.h"
#include "platform/regs.h"

// What every format routine does with its one DOS file: hold the handle for the length of the
// call, and move blocks between the file and memory one DOS transfer at a time.
namespace formats {

// A DOS file handle for the length of one routine call, closed on every way out.
class DosFile {
 public:
  DosFile(platform::Machine& pc, std::optional<uint16_t> handle) : pc_(pc), handle_(handle) {}
  ~DosFile() { close(); }
  DosFile(const DosFile&) = delete;
  DosFile& operator=(const DosFile&) = delete;

  bool is_open() const { return handle_.has_value(); }
  uint16_t handle() const { return *handle_; }
  // DOS function 3Eh; false when DOS could not complete the file (so a writer's file is not
  // there as written). A file already closed answers true.
  bool close();

 private:
  platform::Machine& pc_;
  std::optional<uint16_t> handle_;
};

// DOS function 40h, once, from at. False when DOS fails the write or completes it short (a full
// disk): either way the file does not hold the block.
bool write_block(platform::Machine& pc, uint16_t handle, platform::FarPtr at, uint16_t length);
// DOS function 3Fh, once, into at. False only when DOS fails the read: the end of the file is no
// failure, and what a short read does not reach keeps its contents.
bool read_block(platform::Machine& pc, uint16_t handle, platform::FarPtr at, uint16_t length);

}  // namespace formats
