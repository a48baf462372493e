/*
 * Encodes the picture once, then tries one name after another until a write succeeds, at most 999
 * of them. The write itself finds out whether a name is taken, so no gap lies between a check and
 * the write; a failure other than EEXIST ends the search.
 */
#include "host/browse/save_beside.h"

#include <cerrno>
#include <cstring>

#include "host/common/whole_file.h"

namespace host::browse {

mavrok::Result<std::filesystem::path> save_beside(const std::filesystem::path& file, int page,
                                                  const mavrok::Picture& picture) {
  const std::vector<uint8_t> png = mavrok::encode_png(picture);
  if (png.empty()) return mavrok::Error{mavrok::Error::Kind::Failed, "no picture to save"};
  const std::string base = file.filename().string() + (page > 0 ? "#" + std::to_string(page) : "");
  for (int n = 1; n <= 999; ++n) {
    std::filesystem::path target = file;
    target.replace_filename(base + (n == 1 ? "" : "-" + std::to_string(n)) + ".png");
    // Cleared so that an old EEXIST is not read as a taken name; if it is still 0 after a failure,
    // the message gives no reason.
    errno = 0;
    if (write_whole_file(target, png, WhenPresent::Refuse)) return target;
    if (errno != EEXIST) {
      const int error = errno;
      return mavrok::Error{mavrok::Error::Kind::Failed,
                           "cannot write " + target.string() + (error ? std::string(": ") + std::strerror(error) : "")};
    }
  }
  return mavrok::Error{mavrok::Error::Kind::Failed, "999 PNG files of it are there already"};
}

}  // namespace host::browse
