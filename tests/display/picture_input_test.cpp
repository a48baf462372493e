/*
 * Checks the buffered reader that feeds picture files to the decoders byte by byte or in blocks.
 * The fixture gives each test a temporary directory as the DOS root. A test writes a file with a
 * known pattern, opens it through the emulated DOS, reads it and closes the input, which must free
 * its buffer. Shortened DOS memory, an empty file and a bad handle cover the edges.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "display/picture_input.h"
#include "platform/dos/calls.h"
#include "platform/dos/dos.h"

namespace {

namespace fs = std::filesystem;
using platform::Machine;

class PictureInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "mavrok-input-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so pattern holds the real directory name
    // afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    auto options = Machine::options_for(platform::Profile::Vga);
    options.dos_root = dir_;
    pc_ = std::make_unique<Machine>(options);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A file of n bytes whose values show any lost, doubled or shifted byte.
  uint16_t open_file(size_t n) {
    bytes_.resize(n);
    // The product alone repeats every 256 bytes. The slow second term changes the pattern from one
    // repetition to the next, so a shift by 256 is noticed too.
    for (size_t i = 0; i < n; ++i) bytes_[i] = uint8_t(i * 7 + i / 251);
    // The stream is a temporary and closes at the end of this statement, so the data is on disk
    // before DOS opens the file.
    std::ofstream(dir_ / "BILD.PCX", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes_.data()), std::streamsize(n));
    auto handle = platform::dos::open_read(*pc_, "BILD.PCX");
    EXPECT_TRUE(handle);
    return handle.value_or(0);
  }

  // Every byte through next_picture_byte until the end.
  std::vector<uint8_t> drain(display::PictureInput& input) {
    std::vector<uint8_t> got;
    for (int b; (b = display::next_picture_byte(*pc_, input)) >= 0;) got.push_back(uint8_t(b));
    return got;
  }

  fs::path dir_;
  std::unique_ptr<Machine> pc_;
  std::vector<uint8_t> bytes_;
};

TEST_F(PictureInputTest, ReadsTheWholeFileThroughTheFullBuffer) {
  uint16_t handle = open_file(150000);
  auto input = display::open_picture_input(*pc_, handle);
  ASSERT_TRUE(input);
  // 0x0FFF paragraphs of 16 bytes are 65,520 bytes. The file of 150,000 bytes therefore needs two
  // full buffers and a third with 18,960.
  EXPECT_EQ(input->size, 65520u);
  EXPECT_EQ(input->left, 0u) << "starts empty";
  EXPECT_EQ(drain(*input), bytes_);
  EXPECT_TRUE(input->end);
  EXPECT_EQ(display::next_picture_byte(*pc_, *input), -1) << "stays at the end";
  display::close_picture_input(*pc_, *input);
  EXPECT_TRUE(platform::dos::allocate(*pc_, 0x0FFF)) << "buffer given back";
}

TEST_F(PictureInputTest, TakesTheLargestBlockWhenMemoryIsShort) {
  pc_->dos().set_memory_top(platform::Dos::kArenaStart + 0x100);
  uint16_t largest = 0;
  // This request must fail; it is made for the size of the largest free block, which the reader
  // should then take.
  EXPECT_FALSE(platform::dos::allocate(*pc_, 0x0FFF, &largest));
  ASSERT_GT(largest, 0);
  uint16_t handle = open_file(20000);
  auto input = display::open_picture_input(*pc_, handle);
  ASSERT_TRUE(input);
  EXPECT_EQ(input->size, largest * 16u);
  EXPECT_EQ(drain(*input), bytes_);
  display::close_picture_input(*pc_, *input);
}

TEST_F(PictureInputTest, FailsWithoutFreeMemory) {
  pc_->dos().set_memory_top(platform::Dos::kArenaStart);
  uint16_t handle = open_file(10);
  EXPECT_FALSE(display::open_picture_input(*pc_, handle));
}

TEST_F(PictureInputTest, BulkAccessAndAnEmptyFile) {
  uint16_t handle = open_file(1000);
  auto input = display::open_picture_input(*pc_, handle);
  ASSERT_TRUE(input);
  ASSERT_EQ(display::next_picture_byte(*pc_, *input), bytes_[0]);
  auto buffered = display::buffered_picture_bytes(*input);
  // The first byte call filled the buffer with all 1,000 bytes and used one. Consuming 998 of the
  // rest leaves exactly the last byte.
  ASSERT_EQ(buffered.size(), 999u);
  EXPECT_TRUE(std::equal(buffered.begin(), buffered.end(), bytes_.begin() + 1));
  display::consume_picture_bytes(*input, 998);
  EXPECT_EQ(display::next_picture_byte(*pc_, *input), bytes_[999]);
  EXPECT_EQ(display::next_picture_byte(*pc_, *input), -1);
  display::close_picture_input(*pc_, *input);

  uint16_t empty = open_file(0);
  auto none = display::open_picture_input(*pc_, empty);
  ASSERT_TRUE(none);
  EXPECT_EQ(display::next_picture_byte(*pc_, *none), -1);
  EXPECT_TRUE(none->end);
  display::close_picture_input(*pc_, *none);
}

TEST_F(PictureInputTest, AFailedReadSetsTheEndFlag) {
  // Opening only takes the buffer and does not read, so the bad handle shows at the first byte.
  auto input = display::open_picture_input(*pc_, 17);  // no file behind this handle
  ASSERT_TRUE(input);
  EXPECT_EQ(display::next_picture_byte(*pc_, *input), -1);
  EXPECT_TRUE(input->end);
  display::close_picture_input(*pc_, *input);
}

}  // namespace
