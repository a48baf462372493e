#pragma once
#include <cstdint>
#include <span>

// The kind and the claimed size of a modern picture, read from its first bytes without
// decoding it: what the picture maker checks before it lets the decoder take memory.
namespace host {

enum class PictureFormat { None, Png, Jpeg, Gif, Bmp, Tiff };

// The format whose signature the bytes begin with; TIFF is known by its signature alone.
PictureFormat picture_format_of(std::span<const uint8_t> bytes);

struct PictureHeader {
  enum class State {
    Unknown,  // no signature of the four formats
    Cut,      // a known signature, but the bytes end (or go wrong) before the size
    Sized,
  };
  State state = State::Unknown;
  PictureFormat format = PictureFormat::None;
  int64_t width = 0;
  int64_t height = 0;
  int components = 0;   // JPEG only: 1 grey, 3 colour, 4 CMYK or YCCK
  int orientation = 1;  // JPEG only: the Exif orientation, 1 to 8 (1: stored upright)
};

// The header of a PNG, JPEG, GIF or BMP picture; Unknown for every other (TIFF too).
PictureHeader read_picture_header(std::span<const uint8_t> bytes);

}  // namespace host
