#include <string>

#include "host/make/decoders.h"
#include "host/make/import.h"

// The limits every decoder checks, apart from the decoders: pixels decoded elsewhere (a
// browser's) are held to them too.
namespace host {

std::string size_refusal(int64_t width, int64_t height) {
  const std::string size = std::to_string(width) + " x " + std::to_string(height);
  if (width <= 0 || height <= 0) return "the picture has no pixels (" + size + ")";
  if (width > kMaxImportSide || height > kMaxImportSide || uint64_t(width) * uint64_t(height) > kMaxImportPixels) {
    return "the picture is too large (" + size + " pixels; at most " + std::to_string(kMaxImportSide) +
           " on a side and 8192 x 8192 in all)";
  }
  return {};
}

std::string damaged(std::string_view what) {
  return "the picture is damaged or ends early (" + std::string(what) + ")";
}

}  // namespace host
