#pragma once
// Files of the modern formats made in memory from frames, by the formats' own libraries where
// there is one (libpng, libjpeg, giflib) and by hand for BMP: the pictures the importer is given.
#include <gif_lib.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include "platform/frame.h"

namespace modern_pictures {

using Bytes = std::vector<uint8_t>;

inline Bytes le(uint32_t v, int n) {
  Bytes b;
  for (int i = 0; i < n; ++i) b.push_back(uint8_t(v >> (8 * i)));
  return b;
}

inline void append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

struct PngForm {
  bool sixteen_bits = false;  // RGBA of 16 bits a sample (each value v as v * 257, opaque)
  bool interlaced = false;
};

inline void write_to_bytes(png_structp png, png_bytep data, size_t length) {
  Bytes* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// Written by libpng; the test ends at a libpng error, as nothing here should fail.
inline Bytes png_of(const platform::Frame& frame, PngForm form) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) std::abort();
  png_set_write_fn(png, &out, write_to_bytes, nullptr);
  png_set_IHDR(png, info, png_uint_32(frame.width), png_uint_32(frame.height), form.sixteen_bits ? 16 : 8,
               form.sixteen_bits ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
               form.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const int passes = png_set_interlace_handling(png);
  std::vector<Bytes> lines(size_t(frame.height));
  for (int y = 0; y < frame.height; ++y) {
    for (int x = 0; x < frame.width; ++x) {
      const platform::Rgb c = frame.at(x, y);
      for (uint8_t v : {c.r, c.g, c.b}) {
        lines[size_t(y)].push_back(v);
        if (form.sixteen_bits) lines[size_t(y)].push_back(v);  // v * 257, big-endian
      }
      if (form.sixteen_bits) lines[size_t(y)].insert(lines[size_t(y)].end(), {0xFF, 0xFF});
    }
  }
  for (int pass = 0; pass < passes; ++pass)
    for (Bytes& line : lines) png_write_row(png, line.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// A JPEG file made by libjpeg from an RGB frame, at full chroma resolution, with an Exif
// orientation when one is given.
inline Bytes jpeg_of(const platform::Frame& frame, int orientation = 0) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = JDIMENSION(frame.width);
  info.image_height = JDIMENSION(frame.height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 95, TRUE);
  for (int c = 0; c < 3; ++c) info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
  jpeg_start_compress(&info, TRUE);
  if (orientation) {
    const Bytes exif = {'E',  'x',  'i', 'f', 0, 0, 'M', 'M', 0, 42,
                        0,    0,    0,   8,   0, 1,  // one entry
                        0x01, 0x12, 0,   3,   0, 0, 0,   1,   0, uint8_t(orientation),
                        0,    0,    0,   0,   0, 0};
    jpeg_write_marker(&info, JPEG_APP0 + 1, exif.data(), unsigned(exif.size()));
  }
  for (int y = 0; y < frame.height; ++y) {
    JSAMPROW row = const_cast<JSAMPROW>(&frame.rgb[size_t(y) * size_t(frame.width) * 3]);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  Bytes bytes(out, out + size);
  jpeg_destroy_compress(&info);
  std::free(out);
  return bytes;
}

// How a JPEG of printing inks stores them.
enum class InkForm {
  Cmyk,       // the inks as they are, without Adobe's marker
  AdobeCmyk,  // Adobe's marker, every ink inverted (255: none), as Adobe's programs write them
  AdobeYcck,  // the same in libjpeg's YCCK transform
};

// A JPEG file made by libjpeg of pixels given as inks (cyan, magenta, yellow, black, 0: none),
// at full resolution in every component.
inline Bytes ink_jpeg_of(int width, int height, const Bytes& inks, InkForm form) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = JDIMENSION(width);
  info.image_height = JDIMENSION(height);
  info.input_components = 4;
  info.in_color_space = JCS_CMYK;
  jpeg_set_defaults(&info);
  jpeg_set_colorspace(&info, form == InkForm::AdobeYcck ? JCS_YCCK : JCS_CMYK);
  info.write_Adobe_marker = form != InkForm::Cmyk;
  jpeg_set_quality(&info, 98, TRUE);
  for (int c = 0; c < 4; ++c) info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
  jpeg_start_compress(&info, TRUE);
  Bytes row(size_t(width) * 4);
  for (int y = 0; y < height; ++y) {
    for (size_t i = 0; i < row.size(); ++i) {
      const uint8_t ink = inks[size_t(y) * row.size() + i];
      row[i] = form == InkForm::Cmyk ? ink : uint8_t(255 - ink);
    }
    JSAMPROW line = row.data();
    jpeg_write_scanlines(&info, &line, 1);
  }
  jpeg_finish_compress(&info);
  Bytes bytes(out, out + size);
  jpeg_destroy_compress(&info);
  std::free(out);
  return bytes;
}

inline int write_gif_bytes(GifFileType* gif, const GifByteType* data, int length) {
  static_cast<Bytes*>(gif->UserData)->insert(static_cast<Bytes*>(gif->UserData)->end(), data, data + length);
  return length;
}

// Written by giflib: the frame (of at most 256 colours) as the one picture on its screen, its
// lines in the interlaced order when asked.
inline Bytes gif_of(const platform::Frame& frame, bool interlaced = false) {
  std::map<uint32_t, int> index;
  std::vector<GifColorType> colours;
  std::vector<GifPixelType> pixels;
  for (int y = 0; y < frame.height; ++y) {
    for (int x = 0; x < frame.width; ++x) {
      const platform::Rgb c = frame.at(x, y);
      const auto [it, fresh] = index.emplace(uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b, int(colours.size()));
      if (fresh) colours.push_back({c.r, c.g, c.b});
      pixels.push_back(GifPixelType(it->second));
    }
  }
  if (colours.size() > 256) std::abort();
  colours.resize(256);
  Bytes out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, write_gif_bytes, &error);
  ColorMapObject* map = GifMakeMapObject(256, colours.data());
  EGifPutScreenDesc(gif, frame.width, frame.height, 8, 0, map);
  EGifPutImageDesc(gif, 0, 0, frame.width, frame.height, interlaced, nullptr);
  std::vector<int> order;
  for (auto [start, step] : interlaced ? std::vector<std::pair<int, int>>{{0, 8}, {4, 8}, {2, 4}, {1, 2}}
                                       : std::vector<std::pair<int, int>>{{0, 1}})
    for (int y = start; y < frame.height; y += step) order.push_back(y);
  for (int y : order) EGifPutLine(gif, &pixels[size_t(y) * size_t(frame.width)], frame.width);
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

// A BMP of 24 bits a pixel with a 40-byte header, bottom line first.
inline Bytes bmp_of(const platform::Frame& frame) {
  const uint32_t line = (uint32_t(frame.width) * 3 + 3) / 4 * 4;
  Bytes out = {'B', 'M'};
  append(out, le(54 + line * uint32_t(frame.height), 4));
  append(out, le(0, 4));
  append(out, le(54, 4));
  for (uint32_t v : {40u, uint32_t(frame.width), uint32_t(frame.height)}) append(out, le(v, 4));
  append(out, {1, 0, 24, 0});
  append(out, Bytes(24, 0));
  for (int y = frame.height - 1; y >= 0; --y) {
    for (int x = 0; x < frame.width; ++x) {
      const platform::Rgb c = frame.at(x, y);
      append(out, {c.b, c.g, c.r});
    }
    append(out, Bytes(line - uint32_t(frame.width) * 3, 0));
  }
  return out;
}

}  // namespace modern_pictures
