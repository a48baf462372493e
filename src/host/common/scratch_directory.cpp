#include "host/common/scratch_directory.h"

#include <stdlib.h>

#include <string>
#include <system_error>

namespace host {

namespace fs = std::filesystem;

fs::path temporary_directory() {
#ifdef __EMSCRIPTEN__
  // The browser's C library has no secure_getenv, nor a program run with another's rights.
  const char* named = ::getenv("TMPDIR");
#else
  const char* named = ::secure_getenv("TMPDIR");
#endif
  return named && *named ? fs::path(named) : fs::path("/tmp");
}

ScratchDirectory::ScratchDirectory(std::string_view prefix) {
  std::string pattern = (temporary_directory() / (std::string(prefix) + "-XXXXXX")).string();
  if (mkdtemp(pattern.data())) path_ = pattern;
}

ScratchDirectory::~ScratchDirectory() {
  std::error_code ec;
  if (!path_.empty()) fs::remove_all(path_, ec);
}

}  // namespace host
