// The readers take any bytes without harm: whatever a file holds, on whatever screen, they
// change nothing outside video memory and the BIOS's variables, and keep no file open and no DOS
// memory taken. A case is a fuzzer input (fuzz/reader_harness.h): the file, then the mode, the
// machine and the reader byte. The corpus is the seed corpus the writers make
// (fuzz/seed_corpus.h), mutated at random, and random PCX and OGF headers.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <random>

#include <unistd.h>

#include "../../fuzz/seed_corpus.h"

namespace formats {
namespace {

using fuzzing::Bytes;

class ReaderFuzz : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::temp_directory_path() /
           ("mavrok-reader-fuzz-" + std::to_string(::getpid()) + "-" + info->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // Runs one input; a fault fails the test with the case named. Answers what the reader answered.
  bool run_case(const Bytes& input) {
    const fuzzing::Verdict verdict = fuzzing::run_case(dir_, input);
    std::string faults;
    for (const std::string& fault : verdict.faults) faults += "\n  " + fault;
    EXPECT_TRUE(verdict.faults.empty()) << verdict.screen << " (" << input.size() << " bytes):" << faults;
    return verdict.shown;
  }
  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
};

size_t reader_of(const Bytes& input) { return input.back() % std::size(fuzzing::kReaders); }

Bytes with_options(Bytes file, const Bytes& options) {
  file.insert(file.end(), options.begin(), options.end());
  return file;
}

// MAVROK_FUZZ_ROUNDS=n runs more rounds (for a sanitizer build); the default keeps the suite quick.
int fuzz_rounds(int quick) {
  const char* rounds = std::getenv("MAVROK_FUZZ_ROUNDS");
  return rounds ? std::max(1, std::atoi(rounds)) : quick;
}

// Damage of the kinds old archives show, to the file part of an input.
void damage(Bytes& file, const std::vector<Bytes>& others, std::mt19937& random) {
  const size_t size = file.size();
  switch (random() % 7) {
    case 0:  // a few bytes anywhere, header included
      for (int i = 0; i < 4 && size > 0; ++i) file[random() % size] = uint8_t(random());
      break;
    case 1:  // cut short
      file.resize(random() % (size + 1));
      break;
    case 2: {  // a header word at an extreme
      const uint16_t extremes[] = {0, 1, 0x7FFF, 0x8000, 0xFFFF};
      const size_t at = random() % std::min<size_t>(size + 1, 70) & ~size_t{1};
      if (at + 1 < size) {
        file[at] = uint8_t(extremes[random() % 5]);
        file[at + 1] = uint8_t(extremes[random() % 5] >> 8);
      }
      break;
    }
    case 3:  // run and control bytes everywhere, counts of 0 among them
      for (size_t i = 3; i + 1 < size; i += 1 + random() % 50) {
        const uint8_t controls[] = {0xC0, 0xFF, 0x80, 0x00, 0x7F};
        file[i] = controls[random() % 5];
      }
      break;
    case 4: {  // a stretch lost or doubled
      const size_t at = random() % (size + 1), n = std::min<size_t>(random() % 2000, size - at);
      const Bytes stretch(file.begin() + std::ptrdiff_t(at), file.begin() + std::ptrdiff_t(at + n));
      if (random() % 2) file.erase(file.begin() + std::ptrdiff_t(at), file.begin() + std::ptrdiff_t(at + n));
      else file.insert(file.begin() + std::ptrdiff_t(at), stretch.begin(), stretch.end());
      break;
    }
    case 5: {  // another file's tail after this one's head
      const Bytes& other = others[random() % others.size()];
      const size_t other_size = other.size() - fuzzing::kOptionBytes;
      file.resize(random() % (size + 1));
      const size_t from = random() % (other_size + 1);
      file.insert(file.end(), other.begin() + std::ptrdiff_t(from), other.begin() + std::ptrdiff_t(other_size));
      break;
    }
    default:  // as it was
      break;
  }
}

// Mostly the seed's own screen; now and then another mode, adapter, memory or reader.
void change_options(Bytes& options, std::mt19937& random) {
  if (random() % 4 == 0) options[0] = uint8_t(random());
  if (random() % 8 == 0) options[1] = uint8_t(random());
  if (random() % 8 == 0) options[2] = uint8_t(random());
}

TEST_F(ReaderFuzz, EverySeedIsShownOnItsScreen) {
  const std::vector<Bytes> corpus = fuzzing::seed_inputs(dir());
  std::array<int, std::size(fuzzing::kReaders)> per_reader{};
  for (const Bytes& input : corpus) {
    SCOPED_TRACE(fuzzing::kReaders[reader_of(input)].name);
    EXPECT_TRUE(run_case(input));
    ++per_reader[reader_of(input)];
  }
  for (size_t reader = 0; reader < per_reader.size(); ++reader)
    EXPECT_GE(per_reader[reader], 3) << fuzzing::kReaders[reader].name << " has few seeds";
}

TEST_F(ReaderFuzz, DamagedSeedsLeaveTheMachineSound) {
  const std::vector<Bytes> corpus = fuzzing::seed_inputs(dir());
  std::mt19937 random(4321);
  const int rounds = fuzz_rounds(3000);
  int shown = 0;
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE(round);
    const Bytes& seed = corpus[size_t(round) % corpus.size()];
    Bytes file(seed.begin(), seed.end() - fuzzing::kOptionBytes);
    Bytes options(seed.end() - fuzzing::kOptionBytes, seed.end());
    damage(file, corpus, random);
    if (random() % 2) damage(file, corpus, random);
    change_options(options, random);
    shown += run_case(with_options(file, options));
    if (HasFailure()) return;
  }
  EXPECT_GT(shown, rounds / 3) << "many damaged files should still get as far as drawing";
}

Bytes random_pcx(std::mt19937& random) {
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
    file.push_back(kPcxPaletteMarker);
    for (int i = 0; i < 768; ++i) file.push_back(uint8_t(random()));
  }
  return file;
}

Bytes random_ogf(std::mt19937& random) {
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

// Headers with every field in or near its range, on any screen: the checks between header and
// line buffer, placement and palette.
TEST_F(ReaderFuzz, RandomRunLengthHeaders) {
  std::mt19937 random(1234);
  const int rounds = fuzz_rounds(400);
  int shown = 0;
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE(round);
    const size_t reader = round % 2;  // PCX, OGF
    const Bytes file = reader == 0 ? random_pcx(random) : random_ogf(random);
    const Bytes options{uint8_t(random()), uint8_t(random()), uint8_t(reader)};
    shown += run_case(with_options(file, options));
    if (HasFailure()) return;
  }
  EXPECT_GT(shown, rounds / 4) << "many cases should get as far as drawing";
}

TEST_F(ReaderFuzz, TinyFilesOnEveryAdapter) {
  const Bytes stems[] = {{}, {0x0A}, {0x0A, 0x05, 0x01}, {'V', 'O', 'I'}, {0xFD}, {0xFA, 0x12}, {0x00, 0x01, 0x00}};
  for (size_t reader = 0; reader < std::size(fuzzing::kReaders); ++reader) {
    for (uint8_t machine = 0; machine < 2 * std::size(fuzzing::kProfiles); ++machine) {
      for (const Bytes& stem : stems)
        run_case(with_options(stem, {uint8_t(3 * machine + reader), machine, uint8_t(reader)}));
    }
  }
}

// The checks themselves: a routine that does each thing wrong is caught, one that draws only
// on the screen is not.
bool leaves_file_open(platform::Machine& pc, platform::Args args) {
  return platform::dos::open_read(pc, platform::arg_text(args, 0)).has_value();
}
bool keeps_memory(platform::Machine& pc, platform::Args) { return platform::dos::allocate(pc, 16).has_value(); }
bool keeps_data_area(platform::Machine& pc, platform::Args) {
  pc.data().take(32);
  return true;
}
bool writes_a_vector(platform::Machine& pc, platform::Args) {
  pc.memory().write8(0, 0x21 * 4, 0x12);
  return true;
}
bool writes_past_its_block(platform::Machine& pc, platform::Args) {
  const std::optional<uint16_t> segment = platform::dos::allocate(pc, 0x100);
  pc.memory().write8(uint16_t(*segment + 0x100), 0, 0x12);
  platform::dos::release(pc, *segment);
  return true;
}
bool draws_on_the_screen(platform::Machine& pc, platform::Args) {
  const std::optional<uint16_t> segment = platform::dos::allocate(pc, 0x100);
  pc.memory().fill(*segment, 0, 0x12, 0x1000);
  platform::dos::release(pc, *segment);
  pc.memory().fill(0xA000, 0, 0x34, 0x10000);
  pc.memory().fill(0xB800, 0, 0x34, 0x8000);
  return true;
}

TEST_F(ReaderFuzz, TheChecksCatchWhatTheyLookFor) {
  const struct {
    fuzzing::Routine routine;
    const char* fault;
  } cases[] = {
      {leaves_file_open, "a DOS file left open"},           {keeps_memory, "DOS memory kept"},
      {keeps_data_area, "data area not given back"},        {writes_a_vector, "memory changed at 0x84"},
      {writes_past_its_block, "memory changed at 0x19010"}, {draws_on_the_screen, nullptr},
  };
  for (const auto& c : cases) {
    const fuzzing::ReaderEntry reader{"test", c.routine, nullptr, 0x100};
    const fuzzing::Verdict verdict = fuzzing::run_reader(dir(), reader, {}, Bytes{1, 2, 3});
    if (!c.fault) {
      EXPECT_TRUE(verdict.faults.empty()) << verdict.faults.front();
      continue;
    }
    ASSERT_EQ(verdict.faults.size(), 1u) << c.fault;
    EXPECT_EQ(verdict.faults.front().rfind(c.fault, 0), 0u) << verdict.faults.front();
  }
}

}  // namespace
}  // namespace formats
