#include "host/make/import.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "host/make/decoders.h"
#include "host/recognition/picture_header.h"

namespace host {

namespace {

// The first bytes, in which the header check looks for the format and the size the file claims.
// A JPEG file may put its size after longer segments (a colour profile): libjpeg checks it then.
constexpr size_t kHeaderBytes = 1 << 20;

// Keeps every line, turned upright.
class FrameRows final : public PictureRows {
 public:
  void begin(int width, int height, int orientation) override {
    width_ = width, height_ = height, orientation_ = orientation;
    const bool exchanged = exchanges_sides(orientation);
    frame = platform::Frame::blank(exchanged ? height : width, exchanged ? width : height);
  }
  void put(int y, int first, int step, std::span<const uint8_t> rgb) override {
    if (!frame || y < 0 || y >= height_) return;
    for (size_t i = 0; i < rgb.size() / 3; ++i) {
      const int64_t x = first + int64_t(i) * step;
      if (x < 0 || x >= width_) break;
      const Point at = turned(orientation_, int(x), y, width_, height_);
      frame->set(at.x, at.y, {rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]});
    }
  }
  std::optional<platform::Frame> frame;

 private:
  int width_ = 0, height_ = 0, orientation_ = 1;
};

// Why the file is not read: "" for a plain file of a size taken.
std::string input_refusal(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return "is a directory";
  if (!S_ISREG(st.st_mode)) return "cannot be read (not a plain file)";
  if (uint64_t(st.st_size) > kMaxImportFileBytes) return "the file is too large (more than 256 MB)";
  return {};
}

std::string system_refusal() { return std::string("cannot be read (") + std::strerror(errno) + ")"; }

// The format by its header, the size it claims checked before a decoder takes memory for it.
std::string decode_file(std::FILE* file, PictureRows& rows) {
  std::vector<uint8_t> first(kHeaderBytes);
  first.resize(std::fread(first.data(), 1, first.size(), file));
  if (first.empty()) return "the file is empty";
  const PictureHeader header = read_picture_header(first);
  switch (header.state) {
    case PictureHeader::State::Unknown: return "not a picture this tool reads (PNG, JPEG, GIF or BMP)";
    case PictureHeader::State::Cut:
      if (header.format != PictureFormat::Jpeg || first.size() < kHeaderBytes)
        return damaged("it ends before its size is told");
      break;
    case PictureHeader::State::Sized:
      if (std::string why = size_refusal(header.width, header.height); !why.empty()) return why;
      break;
  }
  first = {};
  if (std::fseek(file, 0, SEEK_SET) != 0) return std::string("cannot be read (") + std::strerror(errno) + ")";
  switch (header.format) {
    case PictureFormat::Png: return decode_png(file, rows);
    case PictureFormat::Gif: return decode_gif(file, rows);
    case PictureFormat::Bmp: return decode_bmp(file, rows);
    case PictureFormat::Jpeg: return decode_jpeg(file, header.orientation, rows);
    case PictureFormat::None:
    case PictureFormat::Tiff: break;
  }
  return "not a picture this tool reads (PNG, JPEG, GIF or BMP)";
}

std::string decode_stream(std::FILE* file, PictureRows& rows) {
  if (!file) return system_refusal();
  std::setvbuf(file, nullptr, _IOFBF, 1 << 16);
  std::string why = decode_file(file, rows);
  std::fclose(file);
  return why;
}

ImportedPicture whole(FrameRows& rows, std::string why) {
  if (why.empty() && !rows.frame) why = damaged("no pixels");
  if (!why.empty()) return {std::nullopt, std::move(why)};
  return {std::move(rows.frame), {}};
}

}  // namespace

std::string import_rows(std::span<const uint8_t> bytes, PictureRows& rows) {
  if (bytes.empty()) return "the file is empty";
  if (bytes.size() > kMaxImportFileBytes) return "the file is too large";
  // Read only: fmemopen writes nothing to a buffer opened for reading.
  return decode_stream(::fmemopen(const_cast<uint8_t*>(bytes.data()), bytes.size(), "r"), rows);
}

std::string import_rows_file(const std::filesystem::path& path, PictureRows& rows) {
  // What is no plain file (a pipe, a device) is refused before it is opened, and again once it
  // is, in case it was replaced meanwhile; O_NONBLOCK keeps such an open from waiting.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return system_refusal();
  if (std::string why = input_refusal(st); !why.empty()) return why;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return system_refusal();
  std::string why = ::fstat(fd, &st) != 0 ? system_refusal() : input_refusal(st);
  std::FILE* file = why.empty() ? ::fdopen(fd, "r") : nullptr;
  if (!file) {
    if (why.empty()) why = system_refusal();
    ::close(fd);
    return why;
  }
  return decode_stream(file, rows);
}

ImportedPicture import_picture(std::span<const uint8_t> bytes) {
  FrameRows rows;
  std::string why = import_rows(bytes, rows);
  return whole(rows, std::move(why));
}

ImportedPicture import_picture_file(const std::filesystem::path& path) {
  FrameRows rows;
  std::string why = import_rows_file(path, rows);
  return whole(rows, std::move(why));
}

}  // namespace host
