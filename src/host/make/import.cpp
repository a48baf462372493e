#include "host/make/import.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "host/make/bmp_rle.h"
#include "host/make/jpeg_import.h"
#include "host/recognition/picture_header.h"
#include "host/common/whole_file.h"

// stb_image from Debian's libstb-dev, compiled here with only the decoders this tool takes from
// it; JPEG goes to libjpeg-turbo, whose decoder Debian keeps secure (stb's of this version
// overflows its Huffman tables on a crafted file).
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_ONLY_PNG
#define STBI_ONLY_GIF
#define STBI_ONLY_BMP
#define STBI_MAX_DIMENSIONS (1 << 16)
#include <stb/stb_image.h>

namespace host {

namespace {

ImportedPicture refused(std::string why) { return ImportedPicture{std::nullopt, std::move(why)}; }

std::string damaged(std::string_view what) {
  return "the picture is damaged or ends early (" + std::string(what) + ")";
}

// The size check before decoding: the header's claim alone decides.
std::string size_refusal(int64_t width, int64_t height) {
  const std::string size = std::to_string(width) + " x " + std::to_string(height);
  if (width <= 0 || height <= 0) return "the picture has no pixels (" + size + ")";
  if (width > kMaxImportSide || height > kMaxImportSide || uint64_t(width) * uint64_t(height) > kMaxImportPixels) {
    return "the picture is too large (" + size + " pixels; at most " + std::to_string(kMaxImportSide) +
           " on a side and 8192 x 8192 in all)";
  }
  return {};
}

platform::Frame over_black(const uint8_t* rgba, int width, int height) {
  platform::Frame frame = platform::Frame::blank(width, height);
  const size_t pixels = size_t(width) * size_t(height);
  for (size_t i = 0; i < pixels; ++i) {
    const unsigned a = rgba[4 * i + 3];
    for (size_t c = 0; c < 3; ++c) frame.rgb[3 * i + c] = uint8_t((rgba[4 * i + c] * a + 127) / 255);
  }
  return frame;
}

// The picture turned as its Exif orientation says the camera held it: 2 mirrored, 3 turned
// half round, 4 upside down mirrored, 5 to 8 with rows and columns exchanged (6: a quarter turn
// clockwise shows it, 8: anticlockwise).
platform::Frame upright(const platform::Frame& stored, int orientation) {
  if (orientation <= 1 || orientation > 8) return stored;
  const int w = stored.width, h = stored.height;
  const bool exchanged = orientation >= 5;
  platform::Frame out = platform::Frame::blank(exchanged ? h : w, exchanged ? w : h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      int tx = x, ty = y;
      switch (orientation) {
        case 2: tx = w - 1 - x; break;
        case 3: tx = w - 1 - x, ty = h - 1 - y; break;
        case 4: ty = h - 1 - y; break;
        case 5: tx = y, ty = x; break;
        case 6: tx = h - 1 - y, ty = x; break;
        case 7: tx = h - 1 - y, ty = w - 1 - x; break;
        case 8: tx = y, ty = w - 1 - x; break;
      }
      out.set(tx, ty, stored.at(x, y));
    }
  }
  return out;
}

// stb_image copies a PNG's first data chunk to a buffer it has not taken yet when that chunk is
// empty, a copy to a null pointer; empty IDAT chunks carry nothing, so they are left out first.
// None when the file has no empty IDAT chunk.
std::optional<std::vector<uint8_t>> without_empty_data_chunks(std::span<const uint8_t> png) {
  constexpr size_t kSignature = 8, kChunkFrame = 12;  // length, type, CRC
  if (png.size() < kSignature) return std::nullopt;
  std::vector<uint8_t> kept(png.begin(), png.begin() + kSignature);
  bool dropped = false;
  size_t at = kSignature;
  while (at + kChunkFrame <= png.size()) {
    const uint32_t length =
        uint32_t(png[at]) << 24 | uint32_t(png[at + 1]) << 16 | uint32_t(png[at + 2]) << 8 | png[at + 3];
    const size_t end = length > png.size() - at - kChunkFrame ? png.size() : at + kChunkFrame + length;
    if (length == 0 && std::equal(png.begin() + ptrdiff_t(at + 4), png.begin() + ptrdiff_t(at + 8), "IDAT")) {
      dropped = true;
    } else {
      kept.insert(kept.end(), png.begin() + ptrdiff_t(at), png.begin() + ptrdiff_t(end));
    }
    at = end;
  }
  if (!dropped) return std::nullopt;
  kept.insert(kept.end(), png.begin() + ptrdiff_t(at), png.end());
  return kept;
}

}  // namespace

ImportedPicture import_picture(std::span<const uint8_t> bytes) {
  if (bytes.empty()) return refused("the file is empty");
  if (bytes.size() > kMaxImportFileBytes) return refused("the file is too large");
  const PictureHeader header = read_picture_header(bytes);
  switch (header.state) {
    case PictureHeader::State::Unknown: return refused("not a picture this tool reads (PNG, JPEG, GIF or BMP)");
    case PictureHeader::State::Cut: return refused(damaged("it ends before its size is told"));
    case PictureHeader::State::Sized: break;
  }
  if (std::string why = size_refusal(header.width, header.height); !why.empty()) return refused(why);
  const std::string cmyk = "a CMYK JPEG (printing inks): its colours need the printer's profile; save it as RGB first";
  if (header.format == PictureFormat::Jpeg) {
    if (header.components == 4) return refused(cmyk);
    DecodedJpeg jpeg = decode_jpeg(bytes, kMaxImportPixels);
    if (jpeg.cmyk) return refused(cmyk);
    if (!jpeg.picture) return refused(damaged(jpeg.error));
    return ImportedPicture{upright(*jpeg.picture, header.orientation), {}};
  }
  if (header.format == PictureFormat::Bmp && is_run_length_bmp(bytes)) {
    DecodedBmp bmp = decode_run_length_bmp(bytes);
    if (!bmp.picture) return refused(damaged(bmp.error));
    return ImportedPicture{std::move(bmp.picture), {}};
  }
  std::optional<std::vector<uint8_t>> png;
  if (header.format == PictureFormat::Png) png = without_empty_data_chunks(bytes);
  if (png) bytes = *png;
  int width = 0, height = 0, channels = 0;
  std::unique_ptr<stbi_uc, void (*)(void*)> rgba(
      stbi_load_from_memory(bytes.data(), int(bytes.size()), &width, &height, &channels, 4), stbi_image_free);
  if (!rgba) return refused(damaged(stbi_failure_reason() ? stbi_failure_reason() : "unreadable"));
  if (std::string why = size_refusal(width, height); !why.empty()) return refused(why);
  return ImportedPicture{over_black(rgba.get(), width, height), {}};
}

ImportedPicture import_picture_file(const std::filesystem::path& path) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return refused("is a directory");
  const uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) return refused("cannot be read (" + ec.message() + ")");
  if (size > kMaxImportFileBytes) return refused("the file is too large (more than 256 MB)");
  const std::optional<std::vector<uint8_t>> bytes = read_file(path, 0, size_t(size));
  if (!bytes) return refused(std::string("cannot be read (") + std::strerror(errno) + ")");
  return import_picture(*bytes);
}

}  // namespace host
