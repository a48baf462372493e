#pragma once
#include <filesystem>
#include <string_view>

namespace host {

// The system's temporary directory: TMPDIR, or /tmp where it is unset or empty.
std::filesystem::path temporary_directory();

// A directory of its own under the system's temporary directory, removed with everything in it.
// Where none can be made (TMPDIR naming no directory, a full disk) its path is empty.
class ScratchDirectory {
 public:
  explicit ScratchDirectory(std::string_view prefix);
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace host
