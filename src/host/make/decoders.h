#pragma once
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/make/picture_rows.h"

// The decoders of the picture maker's formats. Each reads a file from its start and hands its
// lines to the rows as they come, checking the size the file claims before it calls begin();
// none holds more than a few lines of a picture (a progressive JPEG its coefficients, within a
// budget). Each answers why it gave no picture, in a user's words, or "" once every line is given.
namespace host {

// Why a picture of the size is not taken; "" when it is.
std::string size_refusal(int64_t width, int64_t height);
// "the picture is damaged or ends early (what)".
std::string damaged(std::string_view what);

std::string decode_png(std::FILE* file, PictureRows& rows);
std::string decode_gif(std::FILE* file, PictureRows& rows);
std::string decode_bmp(std::FILE* file, PictureRows& rows);
// orientation: the Exif orientation the file's header gave.
std::string decode_jpeg(std::FILE* file, int orientation, PictureRows& rows);

// RGBA pixels laid over black, into rgb (3 bytes a pixel).
inline void over_black(std::span<const uint8_t> rgba, std::vector<uint8_t>& rgb) {
  const size_t pixels = rgba.size() / 4;
  rgb.resize(pixels * 3);
  for (size_t i = 0; i < pixels; ++i) {
    const unsigned a = rgba[4 * i + 3];
    for (size_t c = 0; c < 3; ++c) rgb[3 * i + c] = uint8_t((rgba[4 * i + c] * a + 127) / 255);
  }
}

}  // namespace host
