#pragma once
// One reader fuzz case, as the libFuzzer harness and the reader fuzz test both run it. The input
// is a picture file followed by three option bytes: the mode (an index into every mode the
// adapter's BIOS sets, VESA modes included, Hercules graphics last), the machine (the adapter
// profile, and whether DOS is short of memory) and, last, the reader. Every case runs on a fresh
// machine over a scratch directory; after the call nothing may be left behind: no DOS file open,
// no DOS memory kept, the program's data area given back, and no byte changed outside video
// memory, the BIOS's own variables (data area, palette save area), the program's data segment
// and the DOS block the reader took.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <variant>
#include <vector>

#include "display/modes.h"
#include "formats/gx.h"
#include "formats/img.h"
#include "formats/ogf.h"
#include "formats/ovi.h"
#include "formats/pcx.h"
#include "formats/pic.h"
#include "host/decode/own_pixels.h"
#include "platform/bios/bios_modes.h"
#include "platform/data_area.h"
#include "platform/dos/calls.h"
#include "platform/dos/dos.h"
#include "platform/machine.h"

namespace fuzzing {

using Bytes = std::vector<uint8_t>;
using Routine = bool (*)(platform::Machine&, platform::Args);

struct ReaderEntry {
  std::string_view name;
  Routine restore;
  Routine save;
  // The one DOS block the reader may take; on a fresh arena first fit puts it at the start.
  uint16_t work_paragraphs;
};

inline constexpr ReaderEntry kReaders[] = {
    {"PCX", formats::RESTPCX, formats::SAVEPCX, 0x0FFF}, {"OGF", formats::RESTOGF, formats::SAVEOGF, 0x0FFF},
    {"IMG", formats::RESTIMG, formats::SAVEIMG, 0},      {"PIC", formats::RESTPIC, formats::SAVEPIC, 0},
    {"OVI", formats::RESTOVI, formats::SAVEOVI, 0},      {"GX", formats::GXREST, formats::GXSAVE, 0x1000},
};

inline constexpr platform::Profile kProfiles[] = {platform::Profile::Svga, platform::Profile::Vga,
                                                  platform::Profile::Ega, platform::Profile::Cga,
                                                  platform::Profile::Hercules};

inline constexpr size_t kOptionBytes = 3;
// What DOS has left to give on a machine short of memory: less than any reader asks for.
inline constexpr uint16_t kTightParagraphs = 0x123;
inline constexpr const char* kFileName = "FUZZ.BIN";

struct ModeChoice {
  uint16_t number;  // a BIOS mode, or a VESA mode from 0x100
  bool hercules_graphics = false;
};

struct Options {
  size_t reader = 0;
  platform::Profile profile = platform::Profile::Svga;
  bool tight_memory = false;
  uint8_t mode_byte = 0;
};

// pinned_reader: a fuzzer build for one reader, whatever the reader byte says.
inline Options parse_options(std::span<const uint8_t> input, std::optional<size_t> pinned_reader) {
  const size_t n = input.size();
  Options o;
  o.reader = pinned_reader.value_or(input[n - 1]) % std::size(kReaders);
  o.profile = kProfiles[input[n - 2] % std::size(kProfiles)];
  o.tight_memory = (input[n - 2] / std::size(kProfiles)) % 2 == 1;
  o.mode_byte = input[n - 3];
  return o;
}

inline Bytes option_bytes(size_t reader, size_t profile_index, size_t mode_index, bool tight_memory = false) {
  const size_t machine = profile_index + (tight_memory ? std::size(kProfiles) : 0);
  return {uint8_t(mode_index), uint8_t(machine), uint8_t(reader)};
}

inline size_t profile_index(platform::Profile profile) {
  for (size_t i = 0; i < std::size(kProfiles); ++i)
    if (kProfiles[i] == profile) return i;
  return 0;
}

// The modes the VESA BIOS lists in its controller information (none without a VESA BIOS).
inline std::vector<uint16_t> vesa_modes(platform::Machine& pc) {
  platform::Scratch info(pc.data(), 512);
  platform::Regs r;
  r.ax = 0x4F00;
  r.es = info.ptr().seg;
  r.di = info.ptr().off;
  pc.int10(r);
  if (r.ax != 0x004F) return {};
  const platform::FarPtr list = pc.memory().read_far(info.ptr().seg, uint16_t(info.ptr().off + 14));
  std::vector<uint16_t> modes;
  for (uint16_t i = 0; i < 64; ++i) {
    const uint16_t mode = pc.memory().read16(list.seg, uint16_t(list.off + 2 * i));
    if (mode == 0xFFFF) break;
    modes.push_back(mode);
  }
  return modes;
}

// Every mode the adapter's BIOS sets, then the VESA modes, then Hercules graphics.
inline std::vector<ModeChoice> mode_choices(platform::Machine& pc) {
  std::vector<ModeChoice> choices;
  for (const platform::BiosMode& mode : platform::bios_modes(pc.profile())) choices.push_back({mode.number});
  for (uint16_t mode : vesa_modes(pc)) choices.push_back({mode});
  if (pc.profile() == platform::Profile::Hercules) choices.push_back({0x07, true});
  return choices;
}

inline size_t mode_index(platform::Machine& pc, ModeChoice mode) {
  const std::vector<ModeChoice> choices = mode_choices(pc);
  for (size_t i = 0; i < choices.size(); ++i)
    if (choices[i].number == mode.number && choices[i].hercules_graphics == mode.hercules_graphics) return i;
  return 0;
}

inline void set_screen(platform::Machine& pc, ModeChoice mode) {
  if (mode.hercules_graphics) return display::GRAPHMODE(pc, {});
  platform::Regs r;
  if (mode.number >= 0x100) {
    r.ax = 0x4F02;
    r.bx = mode.number;
  } else {
    r.ax = mode.number;
  }
  pc.int10(r);
}

inline std::unique_ptr<platform::Machine> boot(const std::filesystem::path& dir, platform::Profile profile) {
  platform::MachineOptions options = platform::Machine::options_for(profile);
  options.dos_root = dir;
  return std::make_unique<platform::Machine>(options);
}

inline void write_host_file(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline Bytes read_host_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline bool call(platform::Machine& pc, Routine routine, const std::string& dos_name) {
  const platform::Value name{dos_name};
  return routine(pc, platform::Args(&name, 1));
}

// The largest block DOS would give now: any block kept shows here.
inline uint16_t largest_free_block(platform::Machine& pc) {
  uint16_t largest = 0;
  platform::dos::allocate(pc, 0xFFFF, &largest);
  return largest;
}

// A physical address range [first, end).
struct Range {
  uint32_t first;
  uint32_t end;
};

// Memory no reader may change: the vectors, DOS and the PSP below the program's data segment,
// the DOS arena, the ROMs. Between them lie the BIOS's variables (0040:0000 to the end of the
// palette save area at 0060:0120), the data segment and video memory.
inline constexpr Range kWatched[] = {{0x00000, 0x00400}, {0x00720, 0x08000}, {0x18000, 0xA0000}, {0xC0000, 0x100000}};
inline constexpr Range kArena{0x18000, 0xA0000};
inline constexpr uint8_t kArenaCanary = 0xA5;

// A copy of the watched memory, to find what a call changed there. Compared 64 KB at a time,
// so that a case allocates little (the sanitizers make large blocks slow).
class MemoryWatch {
 public:
  explicit MemoryWatch(platform::Machine& pc) {
    for (const Range& range : kWatched) {
      Copy& copy = copies_.emplace_back(Copy{range.first, Bytes(range.end - range.first)});
      for (size_t at = 0; at < copy.bytes.size(); at += kChunk) read_chunk(pc, copy, at, copy.bytes.data() + at);
    }
  }
  // The first changed address outside `allowed`, if any.
  std::optional<uint32_t> first_change(platform::Machine& pc, Range allowed) const {
    Bytes now(kChunk);
    for (const Copy& copy : copies_) {
      for (size_t at = 0; at < copy.bytes.size(); at += kChunk) {
        const size_t n = read_chunk(pc, copy, at, now.data());
        if (std::memcmp(copy.bytes.data() + at, now.data(), n) == 0) continue;
        for (size_t k = 0; k < n; ++k) {
          const uint32_t address = copy.first + uint32_t(at + k);
          const bool allowed_here = address >= allowed.first && address < allowed.end;
          if (copy.bytes[at + k] != now[k] && !allowed_here) return address;
        }
      }
    }
    return std::nullopt;
  }

 private:
  static constexpr size_t kChunk = 0x10000;
  struct Copy {
    uint32_t first;
    Bytes bytes;
  };

  // Reads the chunk of a copy's range at offset `at` into `into`; answers its length.
  static size_t read_chunk(platform::Machine& pc, const Copy& copy, size_t at, uint8_t* into) {
    const size_t n = std::min(kChunk, copy.bytes.size() - at);
    pc.memory().read(uint16_t((copy.first + at) >> 4), 0, std::span(into, n));
    return n;
  }

  std::vector<Copy> copies_;
};

inline void fill_arena(platform::Machine& pc) {
  for (uint32_t at = kArena.first; at < kArena.end; at += 0x10000)
    pc.memory().fill(uint16_t(at >> 4), 0, kArenaCanary, std::min<uint32_t>(0x10000, kArena.end - at));
}

struct Verdict {
  bool ran = false;    // the input had its option bytes
  bool shown = false;  // what the reader answered
  std::string screen;  // reader, adapter and mode, for a failure message
  std::vector<std::string> faults;
};

inline std::string hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

inline std::string describe(const ReaderEntry& reader, const Options& o, ModeChoice mode) {
  return std::string(reader.name) + " on " + std::string(platform::profile_name(o.profile)) + " mode " +
         hex(mode.number) + (mode.hercules_graphics ? " (graphics)" : "") +
         (o.tight_memory ? ", DOS short of memory" : "");
}

// What the call left behind that it should not have.
inline std::vector<std::string> leftovers(platform::Machine& pc, const MemoryWatch& watch, Range work_block,
                                          uint16_t free_before) {
  std::vector<std::string> faults;
  if (pc.dos().open_files() != 0) faults.push_back("a DOS file left open");
  if (const uint16_t free_after = largest_free_block(pc); free_after != free_before)
    faults.push_back("DOS memory kept: largest free block " + hex(free_after) + ", was " + hex(free_before));
  if (platform::Scratch probe(pc.data(), 16); probe.ptr().off != 0) faults.push_back("data area not given back");
  if (const std::optional<uint32_t> at = watch.first_change(pc, work_block))
    faults.push_back("memory changed at " + hex(*at));
  return faults;
}

// Runs a reader on a file, on the screen and machine the options choose, in the scratch
// directory dir.
inline Verdict run_reader(const std::filesystem::path& dir, const ReaderEntry& reader, const Options& options,
                          std::span<const uint8_t> file) {
  write_host_file(dir / kFileName, file);
  const std::unique_ptr<platform::Machine> pc = boot(dir, options.profile);
  const std::vector<ModeChoice> choices = mode_choices(*pc);
  const ModeChoice mode = choices[options.mode_byte % choices.size()];
  set_screen(*pc, mode);
  const uint16_t arena_block = platform::Dos::kArenaStart + 1;
  if (options.tight_memory) pc->dos().set_memory_top(uint16_t(arena_block + kTightParagraphs));
  fill_arena(*pc);
  const MemoryWatch watch(*pc);
  const uint16_t free_before = largest_free_block(*pc);
  const uint32_t block_start = uint32_t(arena_block) * 16;
  const uint16_t work_paragraphs = std::min(reader.work_paragraphs, free_before);
  const Range work_block{block_start, block_start + uint32_t(work_paragraphs) * 16};

  Verdict verdict;
  verdict.ran = true;
  verdict.screen = describe(reader, options, mode);
  verdict.shown = call(*pc, reader.restore, kFileName);
  verdict.faults = leftovers(*pc, watch, work_block, free_before);
  return verdict;
}

// The host's own decoding of a file, beside the program's reader: it must answer or refuse, and
// an answer holds exactly the pixels its size says, never more than the host decodes.
inline std::vector<std::string> decoder_faults(formats::FormatId format, std::span<const uint8_t> file) {
  std::string why;
  const std::optional<host::OwnPixels> decoded = host::decode_own_pixels(format, file, &why);
  if (!decoded) return why.empty() ? std::vector<std::string>{"refused without a reason"} : std::vector<std::string>{};
  const auto [width, height, bytes, per_pixel] = std::visit(
      [](const auto& s) {
        using Pixels = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<Pixels, platform::Frame>) return std::tuple{s.width, s.height, s.rgb.size(), 3};
        else return std::tuple{s.width, s.height, s.pixels.size(), 1};
      },
      decoded->screen);
  std::vector<std::string> faults;
  if (width <= 0 || height <= 0 || uint64_t(width) * uint64_t(height) > host::kMostOwnPixels)
    faults.push_back("decoded " + std::to_string(width) + " x " + std::to_string(height) + " pixels");
  if (bytes != size_t(width) * size_t(height) * size_t(per_pixel)) faults.push_back("decoded pixels of the wrong size");
  return faults;
}

// The formats the host decodes on its own, by the reader rows' order.
inline std::optional<formats::FormatId> decoded_format(std::string_view reader) {
  if (reader == "PCX") return formats::FormatId::Pcx;
  if (reader == "OGF") return formats::FormatId::Ogf;
  if (reader == "IMG") return formats::FormatId::Img;
  return std::nullopt;
}

// Runs one input (file bytes, then the option bytes) in the scratch directory dir.
inline Verdict run_case(const std::filesystem::path& dir, std::span<const uint8_t> input,
                        std::optional<size_t> pinned_reader = std::nullopt) {
  if (input.size() < kOptionBytes) return {};
  const Options options = parse_options(input, pinned_reader);
  const ReaderEntry& reader = kReaders[options.reader];
  const std::span<const uint8_t> file = input.first(input.size() - kOptionBytes);
  Verdict verdict = run_reader(dir, reader, options, file);
  if (const std::optional<formats::FormatId> format = decoded_format(reader.name)) {
    for (std::string& fault : decoder_faults(*format, file)) verdict.faults.push_back("host decoding: " + fault);
  }
  return verdict;
}

// Runs one input (file bytes, then one byte that picks the format) through the host's decoding
// alone, without a machine: many more cases a second than run_case.
inline Verdict run_decoder_case(std::span<const uint8_t> input, std::optional<size_t> pinned_format) {
  if (input.empty()) return {};
  constexpr formats::FormatId kDecoded[] = {formats::FormatId::Pcx, formats::FormatId::Img, formats::FormatId::Ogf};
  const formats::FormatId format = kDecoded[pinned_format.value_or(input.back()) % std::size(kDecoded)];
  Verdict verdict;
  verdict.ran = true;
  verdict.screen = "host decoding of " + std::string(formats::format_row(format).tag);
  verdict.faults = decoder_faults(format, input.first(input.size() - 1));
  return verdict;
}

}  // namespace fuzzing
