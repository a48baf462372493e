// The readers take any bytes without harm: whatever a file holds, they write nothing outside the
// screen, keep no file open and no DOS memory taken. One case is a byte string whose last two
// bytes choose the reader and the screen (a fuzzer's input form); the corpus here is made from
// valid files, cut, mutated and joined at random.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "formats/ogf.h"
#include "formats/pcx.h"
#include "formats/picture_fixture.h"

namespace formats {
namespace {

using platform::Profile;
using testing::Bytes;

struct Screen {
  Profile profile;
  uint16_t mode;
};
constexpr Screen kScreens[] = {
    {Profile::Svga, 0x13}, {Profile::Svga, 0x12}, {Profile::Svga, 0x101}, {Profile::Svga, 0x0D},
    {Profile::Svga, 0x11}, {Profile::Svga, 0x104}, {Profile::Svga, 0x107}, {Profile::Cga, 0x04},
    {Profile::Cga, 0x06},  {Profile::Hercules, 0x07}, {Profile::Ega, 0x10},
};

// Memory the readers have no business in: free DOS memory high in the arena.
constexpr uint16_t kCanarySegment = 0x9000;
constexpr size_t kCanarySize = 0x8000;

class ReaderFuzz : public testing::PictureTest {
 protected:
  // Runs one case: file bytes, then the reader selector, then the screen selector.
  // Answers what the reader answered.
  bool run_case(const Bytes& input) {
    if (input.size() < 2) return false;
    const bool ogf = input[input.size() - 2] & 1;
    const Screen& screen = kScreens[input.back() % std::size(kScreens)];
    if (pc().profile() != screen.profile) boot(screen.profile);
    set_mode(screen.mode);
    write_file("FUZZ.BIN", Bytes(input.begin(), input.end() - 2));
    pc().memory().fill(kCanarySegment, 0, 0xA5, kCanarySize);
    const uint16_t free_before = largest_free_block();

    const bool shown = call(ogf ? RESTOGF : RESTPCX, "FUZZ.BIN");

    EXPECT_EQ(pc().dos().open_files(), 0);
    EXPECT_EQ(largest_free_block(), free_before);
    Bytes canary(kCanarySize);
    pc().memory().read(kCanarySegment, 0, canary);
    EXPECT_EQ(canary, Bytes(kCanarySize, 0xA5));
    // The data area is given back whole: the next block taken starts where the first one did.
    platform::Scratch probe(pc().data(), 16);
    EXPECT_EQ(probe.ptr().off, 0);
    return shown;
  }
};

Bytes valid_pcx(std::mt19937& random) {
  PcxHeader h;
  const uint8_t bits[] = {1, 2, 4, 8};
  h.bits_per_pixel = bits[random() % 4];
  h.planes = uint8_t(random() % 5);
  h.bytes_per_line.set(uint16_t(1 + random() % 1400));
  h.xmin.set(uint16_t(random() % 64));
  h.ymin.set(uint16_t(random() % 64));
  h.xmax.set(uint16_t(h.xmin.get() + random() % 2000));
  h.ymax.set(uint16_t(h.ymin.get() + random() % 1200));
  h.version = uint8_t(random() % 6);
  h.palette_info.set(uint16_t(random() % 3));
  Bytes file(sizeof h);
  std::memcpy(file.data(), &h, sizeof h);
  file.resize(file.size() + random() % 6000);
  for (size_t i = sizeof h; i < file.size(); ++i) file[i] = uint8_t(random());
  if (random() % 2) {
    file.push_back(0x0C);
    for (int i = 0; i < 768; ++i) file.push_back(uint8_t(random()));
  }
  return file;
}

Bytes valid_ogf(std::mt19937& random) {
  OgfHeader h;
  const uint8_t bits[] = {1, 2, 8};
  h.bits_per_pixel = bits[random() % 3];
  h.planes = uint8_t(random() % 5);
  h.bytes_per_line.set(uint16_t(1 + random() % 1400));
  h.xmax.set(uint16_t(random() % 2000));
  h.ymax.set(uint16_t(random() % 1200));
  h.palette_kind = uint8_t(random() % 3);
  const uint16_t lengths[] = {0, 1, 7, 48, 768, 769, 6000, 65535};
  h.palette_length.set(lengths[random() % std::size(lengths)]);
  Bytes file(sizeof h);
  std::memcpy(file.data(), &h, sizeof h);
  file.resize(file.size() + random() % 8000);
  for (size_t i = sizeof h; i < file.size(); ++i) file[i] = uint8_t(random() % 4 ? random() : 0xFF);
  return file;
}

void mutate(Bytes& file, std::mt19937& random) {
  switch (random() % 5) {
    case 0:  // a few bytes anywhere, header included
      for (int i = 0; i < 4 && !file.empty(); ++i) file[random() % file.size()] = uint8_t(random());
      break;
    case 1:  // cut short
      file.resize(random() % (file.size() + 1));
      break;
    case 2: {  // a header word at an extreme
      const uint16_t extremes[] = {0, 1, 0x7FFF, 0x8000, 0xFFFF};
      const size_t at = random() % std::min<size_t>(file.size(), 70) & ~size_t{1};
      if (at + 1 < file.size()) {
        file[at] = uint8_t(extremes[random() % 5]);
        file[at + 1] = uint8_t(extremes[random() % 5] >> 8);
      }
      break;
    }
    case 3:  // runs of 0 count everywhere
      for (size_t i = 128; i + 1 < file.size(); i += 1 + random() % 50) file[i] = random() % 2 ? 0xC0 : 0xFF;
      break;
    default:
      break;
  }
}

// MAVROK_FUZZ_ROUNDS=n runs more rounds (for a sanitizer build); the default keeps the suite quick.
int fuzz_rounds() {
  const char* rounds = std::getenv("MAVROK_FUZZ_ROUNDS");
  return rounds ? std::max(1, std::atoi(rounds)) : 400;
}

TEST_F(ReaderFuzz, AnyBytesLeaveTheMachineSound) {
  std::mt19937 random(1234);
  int shown = 0;
  const int rounds = fuzz_rounds();
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE(round);
    const bool ogf = round % 2;
    Bytes input = ogf ? valid_ogf(random) : valid_pcx(random);
    mutate(input, random);
    input.push_back(uint8_t(ogf));
    input.push_back(uint8_t(random()));
    shown += run_case(input);
    if (HasFailure()) return;
  }
  EXPECT_GT(shown, rounds / 4) << "many cases should get as far as drawing";
}

TEST_F(ReaderFuzz, TinyFiles) {
  // Every file of up to 3 bytes of a few values, and headers alone, in 0x13 and Hercules.
  for (const Bytes& stem : {Bytes{}, Bytes{0x0A}, Bytes{0x0A, 0x05, 0x01}, Bytes{'V', 'O', 'I'}}) {
    for (uint8_t screen : {uint8_t{0}, uint8_t{9}}) {
      for (uint8_t reader : {uint8_t{0}, uint8_t{1}}) {
        Bytes input = stem;
        input.push_back(reader);
        input.push_back(screen);
        run_case(input);
      }
    }
  }
  Bytes header_only(128, 0);
  header_only[0] = 0x0A;
  header_only[1] = 5;
  header_only[3] = 8;
  header_only[66] = 0x40;
  header_only[67] = 0x01;
  run_case(testing::concat(header_only, {0, 0}));
}

}  // namespace
}  // namespace formats
