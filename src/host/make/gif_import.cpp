// GIF pictures decoded by giflib line by line: the first frame on its logical screen. Pixels the
// frame leaves out show the background colour (black when it is colour 0, as other readers
// show it), transparent ones black.
#include <gif_lib.h>

#include <cstdio>

#include "host/make/decoders.h"

namespace host {

namespace {

int read_bytes(GifFileType* gif, GifByteType* bytes, int length) {
  return int(std::fread(bytes, 1, size_t(length), static_cast<std::FILE*>(gif->UserData)));
}

std::string library_damage(int error) {
  const char* text = GifErrorString(error);
  return damaged(text ? text : "unreadable");
}

// The line of the frame that the n-th line of the file holds: an interlaced frame stores every
// 8th line from 0, every 8th from 4, every 4th from 2, then every 2nd from 1.
int frame_line(int n, int height, bool interlaced) {
  if (!interlaced) return n;
  constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass) {
    const int in_pass = kStart[pass] < height ? (height - kStart[pass] + kStep[pass] - 1) / kStep[pass] : 0;
    if (n < in_pass) return kStart[pass] + n * kStep[pass];
    n -= in_pass;
  }
  return height;
}

struct Colour {
  uint8_t r = 0, g = 0, b = 0;
};

std::string first_frame(GifFileType* gif, int transparent, PictureRows& rows) {
  const GifImageDesc& frame = gif->Image;
  const ColorMapObject* colours = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
  if (!colours) return damaged("it has no colour table");
  if (frame.Left < 0 || frame.Top < 0 || frame.Width < 0 || frame.Height < 0 ||
      int64_t(frame.Left) + frame.Width > gif->SWidth || int64_t(frame.Top) + frame.Height > gif->SHeight) {
    return damaged("its picture lies outside its screen");
  }
  Colour background;
  const ColorMapObject* screen = gif->SColorMap;
  if (screen && gif->SBackGroundColor > 0 && gif->SBackGroundColor < screen->ColorCount) {
    const GifColorType& c = screen->Colors[gif->SBackGroundColor];
    background = {c.Red, c.Green, c.Blue};
  }
  const size_t width = size_t(gif->SWidth);
  std::vector<uint8_t> blank(width * 3);
  for (size_t x = 0; x < width; ++x)
    blank[3 * x] = background.r, blank[3 * x + 1] = background.g, blank[3 * x + 2] = background.b;
  rows.begin(gif->SWidth, gif->SHeight, 1);
  for (int y = 0; y < gif->SHeight; ++y)
    if (y < frame.Top || y >= frame.Top + frame.Height) rows.put(y, 0, 1, blank);
  if (frame.Width == 0) {
    for (int y = frame.Top; y < frame.Top + frame.Height; ++y) rows.put(y, 0, 1, blank);
    return {};
  }
  std::vector<GifPixelType> indices(size_t(frame.Width));
  std::vector<uint8_t> line = blank;
  for (int n = 0; n < frame.Height; ++n) {
    if (DGifGetLine(gif, indices.data(), frame.Width) == GIF_ERROR) return library_damage(gif->Error);
    for (int x = 0; x < frame.Width; ++x) {
      const int index = indices[size_t(x)];
      const bool shown = index != transparent && index < colours->ColorCount;
      const GifColorType c = shown ? colours->Colors[index] : GifColorType{0, 0, 0};
      uint8_t* p = &line[3 * (size_t(frame.Left) + size_t(x))];
      p[0] = c.Red, p[1] = c.Green, p[2] = c.Blue;
    }
    rows.put(frame.Top + frame_line(n, frame.Height, frame.Interlace), 0, 1, line);
  }
  return {};
}

// The records up to the first frame: a graphic control extension before it tells its
// transparent colour.
std::string decode_opened(GifFileType* gif, PictureRows& rows) {
  if (std::string why = size_refusal(gif->SWidth, gif->SHeight); !why.empty()) return why;
  int transparent = -1;
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) return library_damage(gif->Error);
    if (type == TERMINATE_RECORD_TYPE) return damaged("it holds no picture");
    if (type == IMAGE_DESC_RECORD_TYPE) {
      if (DGifGetImageDesc(gif) == GIF_ERROR) return library_damage(gif->Error);
      return first_frame(gif, transparent, rows);
    }
    if (type != EXTENSION_RECORD_TYPE) continue;
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return library_damage(gif->Error);
    if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) transparent = (block[1] & 1) ? block[4] : -1;
    while (block) {
      if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return library_damage(gif->Error);
    }
  }
}

}  // namespace

std::string decode_gif(std::FILE* file, PictureRows& rows) {
  int error = 0;
  GifFileType* gif = DGifOpen(file, read_bytes, &error);
  if (!gif) return library_damage(error);
  const std::string why = decode_opened(gif, rows);
  DGifCloseFile(gif, &error);
  return why;
}

}  // namespace host
