#include "frontend/text_out.h"

#include <unistd.h>

#include <cerrno>

namespace frontend {

TextOut& TextOut::standard_output() {
  static TextOut out(STDOUT_FILENO);
  return out;
}

TextOut& TextOut::standard_error() {
  static TextOut err(STDERR_FILENO);
  return err;
}

// A text that cannot be written (a closed descriptor, a full disk) is dropped, as a stream
// would drop it; the failure is kept for the exit status.
void TextOut::put(std::string_view text) {
  if (fd_ < 0) {
    text_.append(text);
    return;
  }
  while (!text.empty()) {
    const ssize_t n = ::write(fd_, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (failure_ == 0) failure_ = n < 0 ? errno : EIO;
      return;
    }
    text.remove_prefix(size_t(n));
  }
}

}  // namespace frontend
