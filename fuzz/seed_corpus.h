#pragma once
// The seed corpus: for each reader, files its own writer saved from a few screens filled with a
// pattern of short runs and stray bytes, each followed by the option bytes of the screen it was
// saved on; for the IMG reader also GEM bit images as other programs write them (runs, patterns,
// repeated lines, several planes, longer headers). Seeds are cut so that a fuzzer's length limit never cuts off their
// option bytes.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "reader_harness.h"

namespace fuzzing {

inline constexpr size_t kMaxSeedInput = 70000;

struct Screen {
  platform::Profile profile;
  ModeChoice mode;
};

// A file saved on one screen, shown on the same one or another: the writers save the BIOS
// modes alone, the readers show also in the VESA modes and Hercules graphics.
struct SeedScreen {
  size_t reader;  // index into kReaders
  Screen saved;
  std::optional<Screen> shown;
};

namespace seed {
using platform::Profile;
constexpr size_t kPcx = 0, kOgf = 1, kImg = 2, kPic = 3, kOvi = 4, kGx = 5;
constexpr Screen kSvga13{Profile::Svga, {0x13}}, kVga12{Profile::Vga, {0x12}}, kCga4{Profile::Cga, {0x04}},
    kCga5{Profile::Cga, {0x05}}, kCga6{Profile::Cga, {0x06}}, kEgaD{Profile::Ega, {0x0D}}, kEga10{Profile::Ega, {0x10}},
    kVga3{Profile::Vga, {0x03}}, kSvga11{Profile::Svga, {0x11}}, kHerculesGraphics{Profile::Hercules, {0x07, true}};
constexpr Screen vesa(uint16_t mode) { return {Profile::Svga, {mode}}; }
}  // namespace seed

inline constexpr SeedScreen kSeedScreens[] = {
    {seed::kPcx, seed::kSvga13, {}},
    {seed::kPcx, seed::kVga12, {}},
    {seed::kPcx, seed::kCga4, {}},
    {seed::kPcx, seed::kCga6, {}},
    {seed::kPcx, seed::kEgaD, {}},
    {seed::kPcx, seed::kSvga11, {}},
    {seed::kPcx, seed::kSvga13, seed::vesa(0x101)},
    {seed::kPcx, seed::kVga12, seed::vesa(0x104)},
    {seed::kPcx, seed::kCga6, seed::kHerculesGraphics},
    {seed::kOgf, seed::kSvga13, {}},
    {seed::kOgf, seed::kVga12, {}},
    {seed::kOgf, seed::kCga5, {}},
    {seed::kOgf, seed::kSvga13, seed::vesa(0x107)},
    {seed::kOgf, seed::kVga12, seed::vesa(0x102)},
    {seed::kOgf, seed::kCga6, seed::kHerculesGraphics},
    {seed::kImg, seed::kCga6, {}},
    {seed::kImg, seed::kCga4, {}},
    {seed::kImg, seed::kHerculesGraphics, {}},
    {seed::kPic, seed::kCga4, {}},
    {seed::kPic, seed::kVga3, {}},
    {seed::kPic, seed::kEgaD, {}},
    {seed::kPic, seed::kSvga13, {}},
    {seed::kPic, seed::kHerculesGraphics, {}},
    {seed::kOvi, seed::kSvga13, {}},
    {seed::kOvi, seed::kVga12, {}},
    {seed::kOvi, seed::vesa(0x101), {}},
    {seed::kOvi, seed::vesa(0x104), {}},
    {seed::kOvi, seed::kCga6, {}},
    {seed::kGx, seed::kVga3, {}},
    {seed::kGx, seed::kCga4, {}},
    {seed::kGx, seed::kEgaD, {}},
    {seed::kGx, seed::kEga10, {}},
    {seed::kGx, seed::kHerculesGraphics, {}},
};

// Runs of ten equal bytes whose values repeat every 80 bytes (so that lines of most modes
// repeat), with a stray byte every 1009.
inline Bytes pattern(size_t size, uint8_t salt) {
  Bytes bytes(size);
  for (size_t a = 0; a < size; ++a)
    bytes[a] = a % 1009 == salt ? uint8_t(a * 7 + salt) : uint8_t((a % 80) / 10 * 0x1D + salt);
  return bytes;
}

inline void select_planes(platform::Machine& pc, uint8_t mask) {
  pc.out(0x3C4, 2);
  pc.out(0x3C5, mask);
}

inline void window_a(platform::Machine& pc, uint16_t bank) {
  platform::Regs r;
  r.ax = 0x4F05;
  r.bx = 0;
  r.dx = bank;
  pc.int10(r);
}

// 64 KB at A000 through the map mask: each plane its own pattern in the planar modes.
inline void fill_window(platform::Machine& pc, bool planar, uint8_t salt) {
  if (!planar) {
    select_planes(pc, 0x0F);
    pc.memory().write(0xA000, 0, pattern(0x10000, salt));
    return;
  }
  for (uint8_t plane = 0; plane < 4; ++plane) {
    select_planes(pc, uint8_t(1u << plane));
    pc.memory().write(0xA000, 0, pattern(0x10000, uint8_t(salt + 3 * plane)));
  }
  select_planes(pc, 0x0F);
}

inline void fill_screen(platform::Machine& pc, ModeChoice mode) {
  if (mode.hercules_graphics) return pc.memory().write(0xB000, 0, pattern(0x10000, 1));  // both pages
  const platform::BiosMode* bios = platform::find_bios_mode(pc.profile(), mode.number);
  if (!bios) return;
  const bool planar = bios->kind == platform::ModeKind::Planar;
  if (bios->segment != 0xA000) return pc.memory().write(bios->segment, 0, pattern(0x4000, 2));
  if (mode.number < 0x100) return fill_window(pc, planar, 3);
  for (uint16_t bank = 0; bank < 20; ++bank) {
    window_a(pc, bank);
    fill_window(pc, planar, uint8_t(5 + bank));
  }
  window_a(pc, 0);
}

// The option bytes that choose a screen.
inline Bytes screen_options(const std::filesystem::path& dir, size_t reader, const Screen& screen) {
  const std::unique_ptr<platform::Machine> pc = boot(dir, screen.profile);
  return option_bytes(reader, profile_index(screen.profile), mode_index(*pc, screen.mode));
}

// The file the writer saves from the screen, cut to the seed length, then its option bytes.
inline std::optional<Bytes> seed_input(const std::filesystem::path& dir, const SeedScreen& seed) {
  const std::unique_ptr<platform::Machine> pc = boot(dir, seed.saved.profile);
  set_screen(*pc, seed.saved.mode);
  fill_screen(*pc, seed.saved.mode);
  const std::string name = "SEED.BIN";
  if (!call(*pc, kReaders[seed.reader].save, name)) return std::nullopt;
  Bytes input = read_host_file(dir / name);
  std::filesystem::remove(dir / name);
  if (input.empty()) return std::nullopt;
  input.resize(std::min(input.size(), kMaxSeedInput - kOptionBytes));
  const Bytes options = screen_options(dir, seed.reader, seed.shown.value_or(seed.saved));
  input.insert(input.end(), options.begin(), options.end());
  return input;
}

// ---- GEM bit images as other programs write them: the IMG reader's decoder ----

// One plane line as GEM records: solid runs of 00 and FF, pattern runs, bit strings between.
inline void append_gem_plane_line(Bytes& out, const Bytes& line, size_t pattern_length) {
  size_t i = 0;
  while (i < line.size()) {
    size_t same = 1;
    while (i + same < line.size() && same < 127 && line[i + same] == line[i]) ++same;
    if ((line[i] == 0x00 || line[i] == 0xFF) && same >= 2) {
      out.push_back(uint8_t((line[i] & 0x80) | same));
      i += same;
      continue;
    }
    size_t times = 1;
    while (times < 255 && i + (times + 1) * pattern_length <= line.size() &&
           std::equal(line.begin() + std::ptrdiff_t(i), line.begin() + std::ptrdiff_t(i + pattern_length),
                      line.begin() + std::ptrdiff_t(i + times * pattern_length)))
      ++times;
    if (times >= 3) {
      out.insert(out.end(), {0x00, uint8_t(times)});
      out.insert(out.end(), line.begin() + std::ptrdiff_t(i), line.begin() + std::ptrdiff_t(i + pattern_length));
      i += times * pattern_length;
      continue;
    }
    const size_t n = std::min<size_t>({same, 255, line.size() - i});
    out.insert(out.end(), {0x80, uint8_t(n)});
    out.insert(out.end(), line.begin() + std::ptrdiff_t(i), line.begin() + std::ptrdiff_t(i + n));
    i += n;
  }
}

struct GemSeed {
  uint16_t width, lines, planes, pattern_length, header_words;
  Screen shown;
};

inline constexpr GemSeed kGemSeeds[] = {
    {640, 200, 1, 2, 8, seed::kCga6},
    {640, 200, 1, 1, 8, seed::kCga4},
    {720, 348, 1, 2, 8, seed::kHerculesGraphics},
    {100, 90, 1, 2, 9, seed::kCga6},
    {800, 400, 4, 2, 8, seed::kHerculesGraphics},
    {333, 120, 2, 3, 11, seed::kCga5},
};

// A picture of lines with solid stretches, patterns, repeated lines and noise, in every plane.
inline Bytes gem_seed_file(const GemSeed& g) {
  Bytes file;
  for (uint16_t word :
       {uint16_t{1}, g.header_words, g.planes, g.pattern_length, uint16_t{85}, uint16_t{85}, g.width, g.lines})
    file.insert(file.end(), {uint8_t(word >> 8), uint8_t(word)});
  file.resize(size_t(g.header_words) * 2);
  const size_t row = size_t(g.width + 7) / 8;
  for (uint16_t y = 0; y < g.lines; y += 2) {
    if (y % 8 == 0) file.insert(file.end(), {0x00, 0x00, 0xFF, 2});  // this line shows twice
    for (uint16_t plane = 0; plane < g.planes; ++plane) {
      Bytes line = pattern(row, uint8_t(y + plane));
      for (size_t x = 0; x < row; ++x) {
        if ((x + y) % 40 < 10) line[x] = (x / 10 + plane) % 2 ? 0xFF : 0x00;
        else if ((x + y) % 40 < 20) line[x] = x % 2 ? 0x55 : 0xAA;
      }
      append_gem_plane_line(file, line, g.pattern_length);
    }
  }
  return file;
}

inline Bytes gem_seed_input(const std::filesystem::path& dir, const GemSeed& g) {
  Bytes input = gem_seed_file(g);
  input.resize(std::min(input.size(), kMaxSeedInput - kOptionBytes));
  const Bytes options = screen_options(dir, seed::kImg, g.shown);
  input.insert(input.end(), options.begin(), options.end());
  return input;
}

// Every seed the writers make (a screen a writer refuses gives none), and the GEM bit images.
inline std::vector<Bytes> seed_inputs(const std::filesystem::path& dir) {
  std::vector<Bytes> seeds;
  for (const SeedScreen& screen : kSeedScreens)
    if (std::optional<Bytes> input = seed_input(dir, screen)) seeds.push_back(std::move(*input));
  for (const GemSeed& gem : kGemSeeds) seeds.push_back(gem_seed_input(dir, gem));
  return seeds;
}

}  // namespace fuzzing
