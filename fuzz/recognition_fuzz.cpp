// libFuzzer target for the recogniser. The first three bytes give the file's size (up to 16 MB,
// little-endian), the rest its first bytes; beyond them the file reads as zeros, so that the
// sizes of the memory images are reached with small inputs. An answer names a picture type with
// a mode word the command line takes, or places nothing; its description holds no tab.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "host/recognition/recognition.h"

namespace {

void require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "recognition: %s\n", what);
  std::abort();
}

class ZeroPaddedInput : public host::RecognitionInput {
 public:
  ZeroPaddedInput(uint64_t size, std::span<const uint8_t> start) : size_(size), start_(start) {}
  uint64_t size() const override { return size_; }
  std::vector<uint8_t> read(uint64_t offset, size_t count) const override {
    if (offset >= size_) return {};
    std::vector<uint8_t> bytes(size_t(std::min<uint64_t>(count, size_ - offset)));
    for (size_t i = 0; i < bytes.size() && offset + i < start_.size(); ++i) bytes[i] = start_[size_t(offset + i)];
    return bytes;
  }

 private:
  uint64_t size_;
  std::span<const uint8_t> start_;
};

bool is_picture_type(int type) { return type == 0 || type == 1 || type == 2 || type == 3 || type == 6 || type == 7; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const uint64_t file_size = data[0] | uint64_t(data[1]) << 8 | uint64_t(data[2]) << 16;
  const std::span<const uint8_t> start(data + 3, std::min<size_t>(size - 3, file_size));
  const host::Recognition r = host::recognise(ZeroPaddedInput(file_size, start));
  require(r.description.find('\t') == std::string::npos, "a tab in the description");
  if (!r.placed()) {
    require(r.mode.empty(), "a mode without a type");
    return 0;
  }
  require(is_picture_type(*r.type), "no picture type");
  require(host::mode_number(r.mode).has_value(), "a mode word the command line does not take");
  for (const std::string& word : r.showing_whole) require(host::shows_whole(r, word), "a mode listed as whole is not");
  return 0;
}
