#include "host/make/jpeg_import.h"

#include <csetjmp>
#include <cstdio>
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
    std::longjmp(failure->jump, 1);
  }
}

// The decoding itself, between setjmp and the library's longjmp: no object with a destructor
// is made here; the picture lives in the caller's result.
void decode(jpeg_decompress_struct& info, std::span<const uint8_t> bytes, uint64_t max_pixels, DecodedJpeg& result) {
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) {
    result.cmyk = true;
    return;
  }
  if (info.image_width == 0 || info.image_height == 0 || uint64_t(info.image_width) * info.image_height > max_pixels) {
    std::snprintf(reinterpret_cast<Failure*>(info.err)->message, JMSG_LENGTH_MAX, "%u x %u pixels", info.image_width,
                  info.image_height);
    std::longjmp(reinterpret_cast<Failure*>(info.err)->jump, 1);
  }
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  result.picture = platform::Frame::blank(int(info.output_width), int(info.output_height));
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = &result.picture->rgb[size_t(info.output_scanline) * info.output_width * 3];
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
}

}  // namespace

DecodedJpeg decode_jpeg(std::span<const uint8_t> bytes, uint64_t max_pixels) {
  DecodedJpeg result;
  jpeg_decompress_struct info{};
  Failure failure;
  info.err = jpeg_std_error(&failure.manager);
  failure.manager.error_exit = fail;
  failure.manager.emit_message = warn;
  jpeg_progress_mgr progress{};
  progress.progress_monitor = count_scans;
  info.progress = &progress;
  if (setjmp(failure.jump) == 0) {
    decode(info, bytes, max_pixels, result);
  } else {
    result.picture.reset();
    result.error = failure.message;
  }
  jpeg_destroy_decompress(&info);
  return result;
}

}  // namespace host
