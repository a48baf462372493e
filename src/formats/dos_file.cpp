/*
 * Turns single DOS transfers and the close into plain success flags.
 */
#include "formats/dos_file.h"

#include "platform/dos/calls.h"

namespace formats {

bool DosFile::close() {
  if (!handle_) return true;
  const bool closed = platform::dos::close(pc_, *handle_);
  // Cleared even after a failed close, so the destructor does not close the handle again.
  handle_.reset();
  return closed;
}

bool write_block(platform::Machine& pc, uint16_t handle, platform::FarPtr at, uint16_t length) {
  const std::optional<uint16_t> written = platform::dos::write(pc, handle, at, length);
  // With length 200, a count of 100 gives false.
  return written && *written == length;
}

bool read_block(platform::Machine& pc, uint16_t handle, platform::FarPtr at, uint16_t length) {
  return platform::dos::read(pc, handle, at, length).has_value();
}

}  // namespace formats
