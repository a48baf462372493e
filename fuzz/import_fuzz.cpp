// libFuzzer target for the import of modern pictures (PNG, JPEG, GIF, BMP): a file gives a
// picture within the size limits with all its pixels, or an error, never both, whether it is kept
// whole or fitted to a screen line by line.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "host/make/fit.h"
#include "host/make/import.h"

namespace {

void require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "import: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const host::ImportedPicture imported = host::import_picture(data, size);
  require(imported.picture.has_value() != !imported.error.empty(), "a picture and an error, or neither");
  // The picture maker's way, line by line into the fitting, answers the same.
  host::ScreenFitter fitter(host::FitKind::Scale, 320, 200);
  require(host::import_rows({data, size}, fitter).empty() == imported.picture.has_value(), "the fitting differs");
  if (!imported.picture) return 0;
  const platform::Frame& p = *imported.picture;
  require(p.width > 0 && p.height > 0, "an empty picture");
  require(p.width <= host::kMaxImportSide && p.height <= host::kMaxImportSide, "a side beyond the limit");
  require(uint64_t(p.width) * uint64_t(p.height) <= host::kMaxImportPixels, "more pixels than the limit");
  require(p.rgb.size() == size_t(p.width) * size_t(p.height) * 3, "pixels missing");
  return 0;
}
