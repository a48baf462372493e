#include "host/recognition/picture_header.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <optional>

#include "host/common/byte_fields.h"

namespace host {

namespace {

using Bytes = std::span<const uint8_t>;

bool starts_with(Bytes bytes, std::initializer_list<uint8_t> signature) {
  return bytes.size() >= signature.size() && std::equal(signature.begin(), signature.end(), bytes.begin());
}

PictureHeader sized(PictureFormat format, int64_t width, int64_t height, int components = 0) {
  return {PictureHeader::State::Sized, format, width, height, components, 1};
}

PictureHeader cut(PictureFormat format) { return {PictureHeader::State::Cut, format, 0, 0, 0, 1}; }

// The signature, then the IHDR chunk first: its length, its name, width and height.
PictureHeader png_header(Bytes b) {
  if (b.size() < 24 || !std::equal(b.begin() + 12, b.begin() + 16, "IHDR")) return cut(PictureFormat::Png);
  return sized(PictureFormat::Png, big_endian(b, 16, 4), big_endian(b, 20, 4));
}

// The logical screen's size after "GIF87a" or "GIF89a".
PictureHeader gif_header(Bytes b) {
  if (b.size() < 10) return cut(PictureFormat::Gif);
  return sized(PictureFormat::Gif, little_endian(b, 6, 2), little_endian(b, 8, 2));
}

// The file header (14 bytes), then the info header: 16-bit sizes in the 12-byte OS/2 form,
// signed 32-bit ones (a negative height: top line first) in the others.
PictureHeader bmp_header(Bytes b) {
  if (b.size() < 18) return cut(PictureFormat::Bmp);
  const uint32_t info_size = little_endian(b, 14, 4);
  if (info_size == 12) {
    if (b.size() < 22) return cut(PictureFormat::Bmp);
    return sized(PictureFormat::Bmp, little_endian(b, 18, 2), little_endian(b, 20, 2));
  }
  if (b.size() < 26) return cut(PictureFormat::Bmp);
  const int64_t width = int32_t(little_endian(b, 18, 4));
  const int64_t height = int32_t(little_endian(b, 22, 4));
  return sized(PictureFormat::Bmp, width, height < 0 ? -height : height);
}

// The orientation tag (0112h, a SHORT) in the first IFD of an Exif APP1 segment's TIFF data;
// 1 (upright) when there is none or it is out of bounds.
int exif_orientation(Bytes payload) {
  constexpr uint8_t kExif[] = {'E', 'x', 'i', 'f', 0, 0};
  if (payload.size() < sizeof kExif + 8 || !std::equal(std::begin(kExif), std::end(kExif), payload.begin())) return 1;
  const Bytes tiff = payload.subspan(sizeof kExif);
  const bool little = tiff[0] == 'I' && tiff[1] == 'I';
  if (!little && !(tiff[0] == 'M' && tiff[1] == 'M')) return 1;
  const auto read = [&](uint64_t at, int n) -> std::optional<uint32_t> {
    if (at + uint64_t(n) > tiff.size()) return std::nullopt;
    return little ? little_endian(tiff, size_t(at), n) : big_endian(tiff, size_t(at), n);
  };
  const std::optional<uint32_t> ifd = read(4, 4);
  const std::optional<uint32_t> entries = ifd ? read(*ifd, 2) : std::nullopt;
  for (uint32_t i = 0; entries && i < *entries; ++i) {
    const uint64_t entry = uint64_t(*ifd) + 2 + 12 * uint64_t(i);
    const std::optional<uint32_t> tag = read(entry, 2), type = read(entry + 2, 2), value = read(entry + 8, 2);
    if (!tag || !type || !value) return 1;
    if (*tag == 0x0112) return *type == 3 && *value >= 1 && *value <= 8 ? int(*value) : 1;
  }
  return 1;
}

bool is_start_of_frame(uint8_t marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// The markers after SOI until the first start of frame, whose segment holds the precision,
// the height, the width and the number of components.
PictureHeader jpeg_header(Bytes b) {
  size_t at = 2;
  int orientation = 1;
  while (at + 4 <= b.size()) {
    if (b[at] != 0xFF) return cut(PictureFormat::Jpeg);
    const uint8_t marker = b[at + 1];
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length follows
      at += 2;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) return cut(PictureFormat::Jpeg);  // end or scan before a frame
    const size_t length = big_endian(b, at + 2, 2);
    if (length < 2) return cut(PictureFormat::Jpeg);
    if (marker == 0xE1 && at + 2 + length <= b.size()) orientation = exif_orientation(b.subspan(at + 4, length - 2));
    if (is_start_of_frame(marker)) {
      if (length < 8 || at + 10 > b.size()) return cut(PictureFormat::Jpeg);
      PictureHeader header = sized(PictureFormat::Jpeg, big_endian(b, at + 7, 2), big_endian(b, at + 5, 2), b[at + 9]);
      header.orientation = orientation;
      return header;
    }
    at += 2 + length;
  }
  return cut(PictureFormat::Jpeg);
}

}  // namespace

PictureFormat picture_format_of(std::span<const uint8_t> bytes) {
  if (starts_with(bytes, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'})) return PictureFormat::Png;
  if (starts_with(bytes, {0xFF, 0xD8, 0xFF})) return PictureFormat::Jpeg;
  if (starts_with(bytes, {'G', 'I', 'F', '8', '7', 'a'}) || starts_with(bytes, {'G', 'I', 'F', '8', '9', 'a'})) {
    return PictureFormat::Gif;
  }
  if (starts_with(bytes, {'B', 'M'})) return PictureFormat::Bmp;
  if (starts_with(bytes, {'I', 'I', '*'}) || starts_with(bytes, {'M', 'M', 0, '*'})) return PictureFormat::Tiff;
  return PictureFormat::None;
}

PictureHeader read_picture_header(std::span<const uint8_t> bytes) {
  switch (picture_format_of(bytes)) {
    case PictureFormat::Png: return png_header(bytes);
    case PictureFormat::Jpeg: return jpeg_header(bytes);
    case PictureFormat::Gif: return gif_header(bytes);
    case PictureFormat::Bmp: return bmp_header(bytes);
    case PictureFormat::Tiff:
    case PictureFormat::None: break;
  }
  return {};
}

}  // namespace host
