#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "host/make/picture_rows.h"
#include "platform/frame.h"

// Modern pictures (PNG, JPEG, GIF, BMP) read into 8-bit RGB for the picture maker. Transparent
// pixels are laid over black, the colour of a cleared screen; an animation gives its first frame.
namespace host {

// The largest picture taken: no side beyond kMaxImportSide, no more than kMaxImportPixels in all.
// A header that claims more is refused before any pixel memory is taken.
inline constexpr int kMaxImportSide = 32768;
inline constexpr uint64_t kMaxImportPixels = uint64_t(1) << 26;  // 8192 x 8192
// A file larger than this is refused unread.
inline constexpr uint64_t kMaxImportFileBytes = uint64_t(1) << 28;

// The picture maker's way: the file decoded line by line into the rows (a ScreenFitter), the
// picture never held whole. Answers "" when every line went to the rows, else why there is no
// picture, in a user's words (damage found late comes after some lines went).
std::string import_rows(std::span<const uint8_t> bytes, PictureRows& rows);
std::string import_rows_file(const std::filesystem::path& path, PictureRows& rows);

// The whole picture, turned upright: 3 bytes a pixel of memory.
struct ImportedPicture {
  std::optional<platform::Frame> picture;
  std::string error;  // why there is no picture, in a user's words
};

ImportedPicture import_picture(std::span<const uint8_t> bytes);
inline ImportedPicture import_picture(const uint8_t* data, size_t size) { return import_picture({data, size}); }
ImportedPicture import_picture_file(const std::filesystem::path& path);

}  // namespace host
