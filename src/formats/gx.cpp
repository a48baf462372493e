#include "formats/gx.h"

#include <algorithm>
#include <bit>
#include <iterator>
#include <optional>
#include <utility>

#include "display/graphics_registers.h"
#include "display/mode_detection.h"
#include "display/modes.h"
#include "formats/dos_file.h"
#include "formats/program_variables.h"
#include "platform/adapters/vga_registers.h"
#include "platform/bios/bios_data.h"
#include "platform/dos/calls.h"

namespace formats {

namespace dos = platform::dos;
namespace bd = platform::bios_data;
using platform::FarPtr;
using platform::Machine;

namespace {

// Lines of up to 160 bytes fit the line buffers; the table's longest is 90.
constexpr size_t kMaxLine = 160;
constexpr size_t kMaxFlagBytes = kMaxLine / 8;
constexpr size_t kPaletteBlock = 17;  // palette registers 0 to 15 and the overscan register

// A banked row stores its one plane as the CPU sees the memory: no plane is selected.
constexpr GxPlane kBankedPlane[] = {{0, 0}};
// A two-plane row stores planes 0 and 2; each comes back into its pair of planes (0 and 1, 2 and 3).
constexpr GxPlane kTwoPlanes[] = {{0, 0x03}, {2, 0x0C}};
constexpr GxPlane kFourPlanes[] = {{0, 0x01}, {1, 0x02}, {2, 0x04}, {3, 0x08}};

// Mode byte -> memory layout. Every EGA/VGA mode from 0x0D on falls into the last row and is
// stored as 350 lines of 80 bytes from each plane, whatever its own lines are; only the 480-line
// modes are saved with all their lines (gx_saved_row).
constexpr GxModeRow kGxModes[] = {
    // first mode, layout, segment, cells, B, L, banks, palette bytes first, planes stored
    {0x00, GxLayout::Text, 0xB800, 1000, 0, 0, 1, false, {}},
    {0x02, GxLayout::Text, 0xB800, 2000, 0, 0, 1, false, {}},
    {0x04, GxLayout::Banked, 0xB800, 0, 80, 200, 2, false, kBankedPlane},
    {0x08, GxLayout::Banked, 0xB800, 0, 90, 348, 4, false, kBankedPlane},
    {0x09, GxLayout::Planar, 0xA000, 0, 80, 350, 1, false, kTwoPlanes},
    {0x0A, GxLayout::Planar, 0xA000, 0, 40, 200, 1, false, kFourPlanes},
    {0x0B, GxLayout::Planar, 0xA000, 0, 80, 200, 1, false, kFourPlanes},
    {0x0C, GxLayout::Planar, 0xA000, 0, 80, 350, 1, true, kTwoPlanes},
    {0x0D, GxLayout::Planar, 0xA000, 0, 80, 350, 1, true, kFourPlanes},
};
static_assert(std::all_of(std::begin(kGxModes), std::end(kGxModes),
                          [](const GxModeRow& r) { return r.bytes_per_line <= kMaxLine; }));

// A group of the packed stream over raw bytes [start, start + count).
struct Group {
  bool repeat = false;
  size_t start = 0;
  size_t count = 0;
};

// Walks the raw stream from its end to its start with one open group (the one starting just
// behind the current byte) and the closed group right after it, which an absorbed short run
// may open again. The packed bytes come out last to first and are turned round at the end.
class BackwardPacker {
 public:
  explicit BackwardPacker(std::span<const uint8_t> raw) : raw_(raw) {
    reversed_.reserve(raw.size() + raw.size() / 64 + 8);
  }

  std::vector<uint8_t> pack() {
    if (raw_.empty()) return {};
    open_ = {false, raw_.size() - 1, 1};
    for (size_t i = raw_.size() - 1; i-- > 0;) step(i);
    close(open_);  // at the first byte even a run of 2 or 3 stays a repeat group
    flush();
    std::reverse(reversed_.begin(), reversed_.end());
    return std::move(reversed_);
  }

 private:
  void step(size_t i) {
    if (raw_[i] == raw_[i + 1]) extend_run(i);
    else break_run(i);
  }

  void extend_run(size_t i) {
    if (open_.repeat) {
      if (open_.count < 127) {
        open_ = {true, i, open_.count + 1};
        return;
      }
      // 128 would not fit: 126 stay behind, one byte of the run goes on with b.
      close({true, open_.start + 1, 126});
    } else if (open_.count > 1) {
      close({false, open_.start + 1, open_.count - 1});
    }
    open_ = {true, i, 2};
  }

  void break_run(size_t i) {
    if (open_.repeat && open_.count >= 4) {
      close(open_);
      open_ = {false, i, 1};
      return;
    }
    if (open_.repeat) absorb_short_run();
    put_in_front(i);
  }

  // A run of 2 or 3 saves nothing as a repeat group: its bytes go into the literal group behind
  // it, or become one of their own.
  void absorb_short_run() {
    const Group run = open_;
    if (pending_ && !pending_->repeat) {
      open_ = *pending_;
      pending_.reset();
      for (size_t k = run.count; k-- > 0;) put_in_front(run.start + k);
    } else {
      open_ = {false, run.start, run.count};
    }
  }

  void put_in_front(size_t i) {
    if (open_.count == 127) {
      close(open_);
      open_ = {false, i, 1};
    } else {
      open_ = {false, i, open_.count + 1};
    }
  }

  void close(const Group& g) {
    flush();
    pending_ = g;
  }

  void flush() {
    if (!pending_) return;
    const Group& g = *pending_;
    if (g.repeat) {
      reversed_.push_back(raw_[g.start]);
      reversed_.push_back(static_cast<uint8_t>(0x80 | g.count));
    } else {
      reversed_.insert(reversed_.end(), std::make_reverse_iterator(raw_.begin() + std::ptrdiff_t(g.start + g.count)),
                       std::make_reverse_iterator(raw_.begin() + std::ptrdiff_t(g.start)));
      reversed_.push_back(static_cast<uint8_t>(g.count));
    }
    pending_.reset();
  }

  std::span<const uint8_t> raw_;
  std::vector<uint8_t> reversed_;
  Group open_;
  std::optional<Group> pending_;
};

// The routine's 64 KB DOS block, released on every path.
class WorkBuffer {
 public:
  static std::optional<WorkBuffer> allocate(Machine& pc) {
    const std::optional<uint16_t> segment = dos::allocate(pc, kGxWorkParagraphs);
    if (!segment) return std::nullopt;
    return std::optional<WorkBuffer>(std::in_place, pc, *segment);
  }
  WorkBuffer(Machine& pc, uint16_t segment) : pc_(pc), segment_(segment) {}
  ~WorkBuffer() {
    if (segment_) dos::release(pc_, segment_);
  }
  WorkBuffer(WorkBuffer&& other) noexcept : pc_(other.pc_), segment_(std::exchange(other.segment_, 0)) {}
  WorkBuffer(const WorkBuffer&) = delete;
  WorkBuffer& operator=(const WorkBuffer&) = delete;
  WorkBuffer& operator=(WorkBuffer&&) = delete;

  FarPtr ptr(uint16_t offset = 0) const { return {segment_, offset}; }
  // The block as host bytes: DOS blocks lie in plain conventional memory.
  std::span<uint8_t> bytes() const { return pc_.memory().ram(segment_, 0, kGxWorkBufferSize); }

 private:
  Machine& pc_;
  uint16_t segment_;
};

bool flag_set(std::span<const uint8_t> flags, size_t i) { return (flags[i / 8] & (0x80 >> (i % 8))) != 0; }

// The reader.

// Characters, then attributes, into the work buffer; then character and attribute words to the
// screen.
void restore_text(Machine& pc, const GxModeRow& row, GxUnpacker& unpacker, std::span<uint8_t> work) {
  const std::span<uint8_t> unpacked = work.subspan(kGxTextUnpackOffset, 2 * size_t{row.cells});
  unpacker.next(unpacked);
  std::vector<uint8_t> words(unpacked.size());
  for (size_t i = 0; i < row.cells; ++i) {
    words[2 * i] = unpacked[i];
    words[2 * i + 1] = unpacked[row.cells + i];
  }
  pc.memory().write(row.segment, 0, words);
}

// The line buffer always holds the line above with this line's changes applied.
void restore_plane(Machine& pc, const GxModeRow& row, GxUnpacker& unpacker) {
  std::array<uint8_t, kMaxLine> line_buffer{};
  std::array<uint8_t, kMaxFlagBytes> flag_buffer{};
  const std::span<uint8_t> line = std::span(line_buffer).first(row.bytes_per_line);
  const std::span<uint8_t> flags = std::span(flag_buffer).first(row.flag_bytes());
  unpacker.next(line);
  pc.memory().write(row.segment, row.line_offset(0), line);
  for (uint16_t y = 1; y < row.lines; ++y) {
    unpacker.next(flags);
    for (size_t i = 0; i < line.size(); ++i) {
      if (flag_set(flags, i)) line[i] = unpacker.next();
    }
    pc.memory().write(row.segment, row.line_offset(y), line);
  }
}

void restore_graphics(Machine& pc, const GxModeRow& row, GxUnpacker& unpacker) {
  // The palette stays as the current mode has it: the stored values are passed over.
  std::array<uint8_t, kGxPaletteBytes> passed_over{};
  if (row.palette_first) unpacker.next(passed_over);
  for (const GxPlane& plane : row.planes) {
    if (row.layout == GxLayout::Planar) display::set_map_mask(pc, plane.map_mask);
    restore_plane(pc, row, unpacker);
  }
}

// The writer.

// The raw stream as it grows in the work buffer behind the header.
class RawStream {
 public:
  explicit RawStream(std::span<uint8_t> room) : room_(room) {}
  // False once the stream would outgrow its room; nothing more is taken then.
  bool put(std::span<const uint8_t> bytes) {
    if (bytes.size() > room_.size() - size_) return false;
    std::copy(bytes.begin(), bytes.end(), room_.begin() + std::ptrdiff_t(size_));
    size_ += bytes.size();
    return true;
  }
  std::span<const uint8_t> bytes() const { return room_.first(size_); }

 private:
  std::span<uint8_t> room_;
  size_t size_ = 0;
};

// 1. The BIOS's dynamic save area, where it keeps every palette register it set.
std::optional<std::array<uint8_t, kPaletteBlock>> saved_palette(Machine& pc) {
  platform::Memory& m = pc.memory();
  const FarPtr table = m.read_far(bd::kSegment, bd::kSavePointer);
  if (table.is_null()) return std::nullopt;  // a BIOS without a save pointer table
  const FarPtr area = m.read_far(table.seg, static_cast<uint16_t>(table.off + 4));
  if (area.is_null()) return std::nullopt;
  std::array<uint8_t, kPaletteBlock> palette{};
  m.read(area.seg, area.off, palette);
  return palette;
}

// 2. The mouse driver's EGA Register Interface, which knows the write-only attribute registers.
std::optional<std::array<uint8_t, kPaletteBlock>> register_interface_palette(Machine& pc) {
  if (pc.memory().read_far(0, bd::vector_offset(bd::kVectorMouse)).is_null()) return std::nullopt;
  platform::Scratch block(pc.data(), kPaletteBlock);
  const std::span<uint8_t> bytes = block.bytes();
  std::fill(bytes.begin(), bytes.end(), uint8_t{0});
  pc.in(platform::vga_port::kColourInputStatus1);  // the attribute controller's flip-flop to its index state
  platform::Regs r;
  r.ah = 0xF2;
  r.ch = 0;
  r.cl = 16;
  r.dx = 0x18;  // the attribute controller
  r.es = block.ptr().seg;
  r.bx = block.ptr().off;
  pc.int10(r);
  std::array<uint8_t, kPaletteBlock> palette{};
  std::copy(bytes.begin(), bytes.end(), palette.begin());
  // All zero: no answer came.
  if (std::all_of(palette.begin(), palette.begin() + kGxPaletteBytes, [](uint8_t v) { return v == 0; }))
    return std::nullopt;
  return palette;
}

std::array<uint8_t, kPaletteBlock> palette_registers(Machine& pc) {
  if (const auto saved = saved_palette(pc)) return *saved;
  if (const auto asked = register_interface_palette(pc)) return *asked;
  return kGxDefaultPalette;
}

bool append_text(Machine& pc, const GxModeRow& row, RawStream& raw) {
  std::vector<uint8_t> words(2 * size_t{row.cells});
  pc.memory().read(row.segment, 0, words);
  std::vector<uint8_t> split(words.size());
  for (size_t i = 0; i < row.cells; ++i) {
    split[i] = words[2 * i];
    split[row.cells + i] = words[2 * i + 1];
  }
  return raw.put(split);
}

// Line 0 as it is, then each line as flag bytes and the bytes that differ from the line above.
bool append_plane(Machine& pc, const GxModeRow& row, RawStream& raw) {
  std::array<uint8_t, kMaxLine> above_buffer{}, screen_buffer{}, changed_buffer{};
  std::array<uint8_t, kMaxFlagBytes> flag_buffer{};
  const std::span<uint8_t> above = std::span(above_buffer).first(row.bytes_per_line);
  const std::span<uint8_t> screen = std::span(screen_buffer).first(row.bytes_per_line);
  const std::span<uint8_t> flags = std::span(flag_buffer).first(row.flag_bytes());
  pc.memory().read(row.segment, row.line_offset(0), above);
  if (!raw.put(above)) return false;
  for (uint16_t y = 1; y < row.lines; ++y) {
    pc.memory().read(row.segment, row.line_offset(y), screen);
    std::fill(flags.begin(), flags.end(), uint8_t{0});
    size_t changed = 0;
    for (size_t i = 0; i < screen.size(); ++i) {
      if (screen[i] == above[i]) continue;
      flags[i / 8] = static_cast<uint8_t>(flags[i / 8] | (0x80 >> (i % 8)));
      changed_buffer[changed++] = above[i] = screen[i];
    }
    if (!raw.put(flags) || !raw.put(std::span(changed_buffer).first(changed))) return false;
  }
  return true;
}

bool append_graphics(Machine& pc, const GxModeRow& row, RawStream& raw) {
  if (row.palette_first) {
    const std::array<uint8_t, kPaletteBlock> palette = palette_registers(pc);
    if (!raw.put(std::span(palette).first(kGxPaletteBytes))) return false;
  }
  // Read mode 0 is taken as the BIOS mode set leaves it.
  for (const GxPlane& plane : row.planes) {
    if (row.layout == GxLayout::Planar) display::set_read_map(pc, plane.read_map);
    if (!append_plane(pc, row, raw)) return false;
  }
  return true;
}

// The BIOS reports mode 7 while a Hercules card shows graphics. The shown page 0 at B000 is
// stored under mode byte 8, the four-bank layout of 90 x 348, and a file of mode byte 8 goes back
// there while the card shows graphics; everywhere else mode byte 8 stays the layout at B800.
constexpr uint8_t kHerculesGraphicsModeByte = 8;

GxModeRow on_hercules_page_0(GxModeRow row) {
  row.segment = display::kHerculesSegment;
  return row;
}

}  // namespace

const GxModeRow& gx_mode_row(uint8_t mode_byte) {
  const GxModeRow* row = std::begin(kGxModes);
  for (const GxModeRow& r : kGxModes) {
    if (r.first_mode <= mode_byte) row = &r;
  }
  return *row;
}

bool gx_whole_screen_mode(uint8_t mode_byte) { return mode_byte == 0x11 || mode_byte == 0x12; }

GxModeRow gx_saved_row(uint8_t mode_byte) {
  GxModeRow row = gx_mode_row(mode_byte);
  if (gx_whole_screen_mode(mode_byte)) row.lines = kGxWholeScreenLines;
  return row;
}

size_t gx_stream_end(std::span<const uint8_t> file, const GxModeRow& row) {
  GxUnpacker unpack(file, kGxHeaderSize);
  const auto skip = [&](size_t n) {
    for (size_t i = 0; i < n && unpack.position() <= file.size(); ++i) unpack.next();
  };
  if (row.layout == GxLayout::Text) {
    skip(size_t(row.cells) * 2);
    return unpack.position();
  }
  if (row.palette_first) skip(kGxPaletteBytes);
  for (size_t plane = 0; plane < row.planes.size(); ++plane) {
    skip(row.bytes_per_line);
    for (uint16_t y = 1; y < row.lines && unpack.position() <= file.size(); ++y) {
      size_t changed = 0;
      for (uint16_t i = 0; i < row.flag_bytes(); ++i) changed += size_t(std::popcount(unpack.next()));
      skip(changed);
    }
  }
  return unpack.position();
}

// Files of 350 lines read as they always did: a stream counts as 480 lines only when 350 do not
// end it and 480 end it exactly.
GxModeRow gx_file_row(std::span<const uint8_t> file) {
  const uint8_t mode_byte = file.size() > 1 ? file[1] : 0;
  const GxModeRow& row = gx_mode_row(mode_byte);
  if (!gx_whole_screen_mode(mode_byte) || gx_stream_end(file, row) == file.size()) return row;
  const GxModeRow whole = gx_saved_row(mode_byte);
  return gx_stream_end(file, whole) == file.size() ? whole : row;
}

std::vector<uint8_t> gx_pack(std::span<const uint8_t> raw) { return BackwardPacker(raw).pack(); }

uint8_t gx_colour_select(Machine& pc) {
  platform::Memory& memory = pc.memory();
  if (memory.read8(platform::DataArea::kSegment, variables::kGxColourSelectSet) == 0) return kGxDefaultColourSelect;
  return memory.read8(platform::DataArea::kSegment, variables::kGxColourSelect);
}

void set_gx_colour_select(Machine& pc, uint8_t value) {
  pc.memory().write8(platform::DataArea::kSegment, variables::kGxColourSelectSet, 1);
  pc.memory().write8(platform::DataArea::kSegment, variables::kGxColourSelect, value);
}

bool GXREST(Machine& pc, platform::Args args) {
  const std::optional<uint16_t> handle = dos::open_read(pc, platform::arg_text(args, 0));
  if (!handle) return false;
  DosFile file(pc, *handle);
  std::optional<WorkBuffer> work = WorkBuffer::allocate(pc);
  if (!work) return false;
  const std::optional<uint16_t> got = dos::read(pc, *handle, work->ptr(), 0xFFFF);
  const bool closed = file.close();
  const std::span<uint8_t> buffer = work->bytes();
  if (!got || !closed || buffer.empty()) return false;

  // The file is not checked: neither its kind byte nor its length. Bytes it lacks read as 0.
  const std::span<const uint8_t> file_bytes = buffer.first(*got);
  const auto header_byte = [&](size_t i) { return i < file_bytes.size() ? file_bytes[i] : uint8_t{0}; };
  const uint8_t mode_byte = header_byte(1);
  GxModeRow row = gx_file_row(file_bytes);
  if (mode_byte == kHerculesGraphicsModeByte && display::hercules_graphics_test(pc)) row = on_hercules_page_0(row);
  set_gx_colour_select(pc, header_byte(2));
  GxUnpacker unpacker(file_bytes, kGxHeaderSize);
  if (row.layout == GxLayout::Text) restore_text(pc, row, unpacker, buffer);
  else restore_graphics(pc, row, unpacker);
  return true;
}

bool GXSAVE(Machine& pc, platform::Args args) {
  const std::optional<uint16_t> handle = dos::create(pc, platform::arg_text(args, 0));
  if (!handle) return false;
  DosFile file(pc, *handle);
  uint8_t mode_byte = display::bios_video_mode(pc);
  const bool hercules_graphics = mode_byte == 0x07 && display::hercules_graphics_test(pc);
  if (hercules_graphics) mode_byte = kHerculesGraphicsModeByte;
  std::optional<WorkBuffer> work = WorkBuffer::allocate(pc);
  if (!work) return false;  // nothing written: no file is left
  const std::span<uint8_t> buffer = work->bytes();
  if (buffer.empty()) return false;

  const GxModeRow row = hercules_graphics ? on_hercules_page_0(gx_mode_row(mode_byte)) : gx_saved_row(mode_byte);
  const bool text = row.layout == GxLayout::Text;
  buffer[0] = text ? kGxTextKind : kGxGraphicsKind;
  buffer[1] = mode_byte;
  if (!text) buffer[2] = gx_colour_select(pc);  // a text screen's byte 2 means nothing
  RawStream raw(buffer.subspan(kGxHeaderSize));
  if (!(text ? append_text(pc, row, raw) : append_graphics(pc, row, raw))) return false;

  // Packed into a second buffer, so that no raw byte is overwritten before it is read.
  const std::vector<uint8_t> packed = gx_pack(raw.bytes());
  if (packed.size() > kGxMaxPackedStream) return false;
  std::copy(packed.begin(), packed.end(), buffer.begin() + kGxHeaderSize);
  // At most 0xFFFF bytes, so one DOS write; a full disk shows as a short count, a failed write too.
  const bool written = write_block(pc, *handle, work->ptr(), static_cast<uint16_t>(kGxHeaderSize + packed.size()));
  // A file that is not complete stays as it was (DOS keeps a replaced file until the close).
  return file.close() && written;
}

}  // namespace formats
