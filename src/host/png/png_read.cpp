/*
 * Decodes a PNG file through libpng's simplified API into an RGB frame, nullopt on failure.
 */
#include <png.h>

#include "host/png/png.h"

namespace host {

std::optional<platform::Frame> read_png(const std::filesystem::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nullopt;
  // Set only after the header read, which fills this field with the file's own format.
  image.format = PNG_FORMAT_RGB;
  platform::Frame frame = platform::Frame::blank(int(image.width), int(image.height));
  if (!png_image_finish_read(&image, nullptr, frame.rgb.data(), 0, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  return frame;
}

}  // namespace host
