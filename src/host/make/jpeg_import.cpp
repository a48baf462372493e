// JPEG pictures decoded line by line by libjpeg-turbo, whose decoder Debian keeps secure.
#include "host/make/decoders.h"

#include <csetjmp>
#include <cstdio>
#include <string>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>
// After jpeglib.h: the message codes.
#include <jerror.h>

namespace host {

namespace {

// A progressive file may hold a scan per few coefficients; thousands of scans are an attack on
// the decoder's time, not a picture.
constexpr int kMostScans = 500;

struct Failure {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX] = {};
};

[[noreturn]] void fail(j_common_ptr info) {
  Failure* failure = reinterpret_cast<Failure*>(info->err);
  info->err->format_message(info, failure->message);
  std::longjmp(failure->jump, 1);
}

// Warnings pass, except the end of the data before the picture's end: a cut file.
void warn(j_common_ptr info, int level) {
  if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) fail(info);
}

void count_scans(j_common_ptr info) {
  const auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
  if (decompress->input_scan_number > kMostScans) {
    Failure* failure = reinterpret_cast<Failure*>(info->err);
    std::snprintf(failure->message, sizeof failure->message, "more than %d scans", kMostScans);
    failure->manager.msg_code = 0;
    std::longjmp(failure->jump, 1);
  }
}

// What libjpeg may take for a picture: a sequential one needs a few lines, a progressive one its
// coefficients, 3 bytes a pixel at the usual half-resolution colour, twice that at full colour.
// 8192 x 8192 at half resolution fits; a picture that needs more is refused.
constexpr long kMostDecoderMemory = 240L << 20;

// The buffers and the answer belong to the caller: between setjmp and the library's longjmp no
// object with a destructor is made.
struct Work {
  std::vector<uint8_t> line;
  std::vector<uint8_t> rgb;
  std::string why;
};

uint8_t times(unsigned a, unsigned b) { return uint8_t((a * b + 127) / 255); }

// Printing inks as a screen shows them, without the printer's profile: each of red, green and
// blue lit as far as its ink (cyan, magenta, yellow) and the black leave the paper white. Files
// with Adobe's marker store every ink inverted (255: none), as Adobe's programs write them.
void inks_to_rgb(std::span<const uint8_t> cmyk, bool inverted, std::vector<uint8_t>& rgb) {
  const size_t pixels = cmyk.size() / 4;
  rgb.resize(pixels * 3);
  const unsigned flip = inverted ? 0 : 255;
  for (size_t i = 0; i < pixels; ++i) {
    const unsigned paper = cmyk[4 * i + 3] ^ flip;  // what the black leaves
    for (size_t c = 0; c < 3; ++c) rgb[3 * i + c] = times(cmyk[4 * i + c] ^ flip, paper);
  }
}

void decode(jpeg_decompress_struct& info, std::FILE* file, int orientation, PictureRows& rows, Work& work) {
  jpeg_create_decompress(&info);
  info.mem->max_memory_to_use = kMostDecoderMemory;
  jpeg_stdio_src(&info, file);
  jpeg_read_header(&info, TRUE);
  work.why = size_refusal(info.image_width, info.image_height);
  if (!work.why.empty()) return;
  // libjpeg turns YCCK into CMYK; the inks become RGB line by line here.
  const bool inks = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  info.out_color_space = inks ? JCS_CMYK : JCS_RGB;
  jpeg_start_decompress(&info);
  work.line.resize(size_t(info.output_width) * size_t(info.output_components));
  rows.begin(int(info.output_width), int(info.output_height), orientation);
  while (info.output_scanline < info.output_height) {
    const int y = int(info.output_scanline);
    JSAMPROW line = work.line.data();
    jpeg_read_scanlines(&info, &line, 1);
    if (!inks) {
      rows.put(y, 0, 1, work.line);
      continue;
    }
    inks_to_rgb(work.line, info.saw_Adobe_marker, work.rgb);
    rows.put(y, 0, 1, work.rgb);
  }
  jpeg_finish_decompress(&info);
}

}  // namespace

std::string decode_jpeg(std::FILE* file, int orientation, PictureRows& rows) {
  jpeg_decompress_struct info{};
  Failure failure;
  info.err = jpeg_std_error(&failure.manager);
  failure.manager.error_exit = fail;
  failure.manager.emit_message = warn;
  jpeg_progress_mgr progress{};
  progress.progress_monitor = count_scans;
  info.progress = &progress;
  Work work;
  if (setjmp(failure.jump) == 0) {
    decode(info, file, orientation, rows, work);
  } else if (failure.manager.msg_code == JERR_NO_BACKING_STORE) {
    work.why = "the picture is too large to decode (" + std::to_string(info.image_width) + " x " +
               std::to_string(info.image_height) + ", progressive: it needs more than " +
               std::to_string(kMostDecoderMemory >> 20) + " MB)";
  } else {
    work.why = damaged(failure.message);
  }
  jpeg_destroy_decompress(&info);
  return work.why;
}

}  // namespace host
