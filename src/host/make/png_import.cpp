// PNG pictures decoded by libpng line by line, at 8 bits a channel: a 16-bit picture keeps the
// high byte of each sample, as other readers show it. An interlaced picture is taken pass by
// pass, each pass's pixels where they stand, so that no pass is kept for the next.
#include <png.h>

#include <csetjmp>
#include <cstdio>

#include "host/make/decoders.h"

namespace host {

namespace {

struct Failure {
  std::jmp_buf jump;
  char message[160] = {};
};

[[noreturn]] void fail(png_structp png, png_const_charp message) {
  Failure* failure = static_cast<Failure*>(png_get_error_ptr(png));
  std::snprintf(failure->message, sizeof failure->message, "%s", message);
  std::longjmp(failure->jump, 1);
}

// A damaged ancillary chunk, an unknown one: the picture is still whole.
void pass_warning(png_structp, png_const_charp) {}

void read_bytes(png_structp png, png_bytep data, size_t length) {
  std::FILE* file = static_cast<std::FILE*>(png_get_io_ptr(png));
  if (std::fread(data, 1, length, file) != length) png_error(png, "the file ends early");
}

// The buffers and the answer belong to the caller: between setjmp and the library's longjmp no
// object with a destructor is made.
struct Work {
  std::vector<uint8_t> line;  // RGBA
  std::vector<uint8_t> rgb;
  std::string why;
};

void read_lines(png_structp png, png_infop info, PictureRows& rows, Work& work) {
  png_read_info(png, info);
  png_uint_32 width = 0, height = 0;
  int depth = 0, colour = 0, interlace = 0;
  png_get_IHDR(png, info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
  work.why = size_refusal(width, height);
  if (!work.why.empty()) return;
  png_set_strip_16(png);
  png_set_expand(png);  // palette and small grey samples to 8 bits, a transparent colour to alpha
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != size_t(width) * 4) png_error(png, "unexpected line layout");
  work.line.resize(size_t(width) * 4);
  rows.begin(int(width), int(height), 1);
  const bool interlaced = interlace == PNG_INTERLACE_ADAM7;
  for (int pass = 0; pass < (interlaced ? PNG_INTERLACE_ADAM7_PASSES : 1); ++pass) {
    // libpng leaves out the passes that hold no pixel of a small picture.
    const png_uint_32 columns = interlaced ? PNG_PASS_COLS(width, pass) : width;
    const png_uint_32 lines = interlaced ? PNG_PASS_ROWS(height, pass) : height;
    if (columns == 0 || lines == 0) continue;
    const int first = interlaced ? PNG_PASS_START_COL(pass) : 0;
    const int step = interlaced ? 1 << PNG_PASS_COL_SHIFT(pass) : 1;
    for (png_uint_32 j = 0; j < lines; ++j) {
      png_read_row(png, work.line.data(), nullptr);
      over_black(std::span<const uint8_t>(work.line).first(size_t(columns) * 4), work.rgb);
      rows.put(int(interlaced ? PNG_ROW_FROM_PASS_ROW(j, pass) : j), first, step, work.rgb);
    }
  }
}

}  // namespace

std::string decode_png(std::FILE* file, PictureRows& rows) {
  Failure failure;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &failure, fail, pass_warning);
  if (!png) return "not enough memory to read the picture";
  png_infop info = png_create_info_struct(png);
  Work work;
  if (setjmp(failure.jump) == 0) {
    if (!info) png_error(png, "out of memory");
    png_set_read_fn(png, file, read_bytes);
    read_lines(png, info, rows, work);
  } else {
    work.why = damaged(failure.message);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return work.why;
}

}  // namespace host
