// libFuzzer target for the recogniser. The first three bytes give the file's size (up to 16 MB,
// little-endian), the rest its first bytes; beyond them the file reads as zeros, so that the
// sizes of the memory images are reached with small inputs. An answer names a picture type with
// a mode word the command line takes, or places nothing; its description holds no tab. A DCX
// file's table is read as the host tools read it, and each page it places within the file is
// recognised on its own.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "formats/dcx.h"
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

// Bytes [offset, offset + size) of another input, as a file of their own.
class PartInput : public host::RecognitionInput {
 public:
  PartInput(const host::RecognitionInput& whole, uint64_t offset, uint64_t size)
      : whole_(whole), offset_(offset), size_(size) {}
  uint64_t size() const override { return size_; }
  std::vector<uint8_t> read(uint64_t offset, size_t count) const override {
    if (offset >= size_) return {};
    return whole_.read(offset_ + offset, size_t(std::min<uint64_t>(count, size_ - offset)));
  }

 private:
  const host::RecognitionInput& whole_;
  uint64_t offset_, size_;
};

bool is_picture_type(int type) { return type == 0 || type == 1 || type == 2 || type == 3 || type == 6 || type == 7; }

void check(const host::Recognition& r);

// The table's pages lie after it and within the file; a table that cannot be read has none.
void check_pages(const host::RecognitionInput& file) {
  const std::optional<formats::DcxTable> table =
      formats::read_dcx_table(file.read(0, formats::kDcxTableBytes), file.size());
  if (!table) return;
  require(table->problem.empty() || table->pages.empty(), "pages of a table that cannot be read");
  require(table->pages.size() <= formats::kDcxMostPages, "more pages than a table holds");
  const uint64_t table_end = 4 + 4 * (table->pages.size() + 1);
  for (size_t i = 0; i < table->pages.size(); ++i) {
    const formats::DcxPage& page = table->pages[i];
    if (!page.problem.empty()) {
      require(page.size == 0, "a size for a page outside the file");
      continue;
    }
    require(page.offset >= table_end && page.size > 0 && page.offset + page.size <= file.size(),
            "a page outside the file");
    if (i < 4) check(host::recognise(PartInput(file, page.offset, page.size)));
  }
}

void check(const host::Recognition& r) {
  require(r.description.find('\t') == std::string::npos, "a tab in the description");
  require(!(r.placed() && r.damaged), "placed and damaged");
  if (!r.placed()) {
    require(r.mode.empty(), "a mode without a type");
    return;
  }
  require(is_picture_type(*r.type), "no picture type");
  require(host::mode_number(r.mode).has_value(), "a mode word the command line does not take");
  for (const std::string& word : r.showing_whole) require(host::shows_whole(r, word), "a mode listed as whole is not");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const uint64_t file_size = data[0] | uint64_t(data[1]) << 8 | uint64_t(data[2]) << 16;
  const std::span<const uint8_t> start(data + 3, std::min<size_t>(size - 3, file_size));
  const ZeroPaddedInput file(file_size, start);
  check(host::recognise(file));
  check_pages(file);
  return 0;
}
