#include "formats/ovi.h"

#include <algorithm>
#include <array>

#include "display/bios_calls.h"
#include "display/palettes.h"
#include "display/vesa_window.h"
#include "formats/dos_file.h"
#include "formats/screen_blocks.h"
#include "platform/data_area.h"
#include "platform/dos/calls.h"

namespace formats {
namespace {

namespace dos = platform::dos;
using platform::FarPtr;
using platform::Machine;

constexpr uint16_t kWindowSegment = 0xA000;
constexpr uint8_t kWindowA = 0, kWindowB = 1;  // the SVGA writes through A and reads through B
constexpr uint16_t kVesaInfoSize = 256;
constexpr uint8_t kPaletteMode = 0x13;  // the one BIOS mode whose image carries the palette

constexpr std::array<VesaImage, 8> kVesaImages{{
    {0x100, 640 * 400},
    {0x101, 640 * 480},
    {0x102, 0},  // 800 x 600, 16 colours
    {0x103, 800 * 600},
    {0x104, 0},  // 1024 x 768, 16 colours
    {0x105, 1024 * 768},
    {0x106, 0},  // 1280 x 1024, 16 colours
    {0x107, 1280 * 1024},
}};

// What the current mode puts in a file: a VESA layout, or else a block of the screen block
// table.
struct OviLayout {
  std::optional<VesaImage> vesa;
  CurrentBlock bios{};
};

// 4F00h answers AX = 004Fh whole when a VESA BIOS is there; its information block is not read.
// Then 4F03h: BX, flag bits and all, names the mode.
std::optional<uint16_t> current_vesa_mode(Machine& pc) {
  platform::Scratch info(pc.data(), kVesaInfoSize);
  return display::bios::current_vesa_mode(pc, info.ptr());
}

std::optional<OviLayout> current_layout(Machine& pc) {
  if (const std::optional<uint16_t> mode = current_vesa_mode(pc))
    if (const std::optional<VesaImage> image = find_vesa_image(*mode)) return OviLayout{image, {}};
  if (const std::optional<CurrentBlock> block = current_screen_block(pc)) return OviLayout{std::nullopt, *block};
  return std::nullopt;
}

// A whole file of the full layout is read whole; any other size (the older layout of 65,535 bytes
// a bank, a file cut short, a file of another mode) is read as the older layout reads it.
uint32_t file_bank_length(Machine& pc, uint16_t handle, const VesaImage& image) {
  const std::optional<uint32_t> size = dos::seek(pc, handle, dos::kSeekEnd, 0);
  dos::seek(pc, handle, dos::kSeekSet, 0);
  const bool full = size && *size == image.file_bytes(kOviFullBankLength);
  return full ? kOviFullBankLength : kOviShortBankLength;
}

// One DOS transfer moves at most 65,535 bytes: a full bank takes a second one for its last byte.
template <typename Transfer>
bool move_bank(uint32_t length, Transfer&& transfer) {
  const uint16_t first = uint16_t(std::min<uint32_t>(length, kOviShortBankLength));
  if (!transfer(FarPtr{kWindowSegment, 0}, first)) return false;
  return length == first || transfer(FarPtr{kWindowSegment, first}, uint16_t(length - first));
}

bool save_palette(Machine& pc, uint16_t handle) {
  platform::Scratch palette(pc.data(), kOviPaletteSize);
  display::read_dac_palette(pc, palette.ptr());
  return write_block(pc, handle, palette.ptr(), kOviPaletteSize);
}

// The buffer starts as the DAC stands, so that a file shorter than the palette changes only the
// registers it has bytes for. The DAC is loaded also after a failed read.
bool restore_palette(Machine& pc, uint16_t handle) {
  platform::Scratch palette(pc.data(), kOviPaletteSize);
  display::read_dac_palette(pc, palette.ptr());
  const bool read = read_block(pc, handle, palette.ptr(), kOviPaletteSize);
  display::load_dac_palette(pc, palette.ptr());
  return read;
}

// Window position bank shows the 64 KB from bank x 64 KB (the granularity is 64 KB here). A
// failed transfer leaves the window on the bank in work.
bool save_banks(Machine& pc, uint16_t handle, const VesaImage& image) {
  for (uint16_t bank = 0; bank < image.banks(); ++bank) {
    display::position_vesa_window(pc, kWindowB, bank);
    const auto write = [&](FarPtr at, uint16_t n) { return write_block(pc, handle, at, n); };
    if (!move_bank(image.bank_bytes(bank, kOviFullBankLength), write)) return false;
  }
  return true;
}

bool restore_banks(Machine& pc, uint16_t handle, const VesaImage& image, uint32_t bank_length) {
  for (uint16_t bank = 0; bank < image.banks(); ++bank) {
    display::position_vesa_window(pc, kWindowA, bank);
    const auto read = [&](FarPtr at, uint16_t n) { return read_block(pc, handle, at, n); };
    if (!move_bank(image.bank_bytes(bank, bank_length), read)) return false;
  }
  return true;
}

bool save_bios_image(Machine& pc, uint16_t handle, const CurrentBlock& current) {
  const ScreenBlock& block = current.block;
  if (block.kind == BlockKind::FourPlanes) return save_planes(pc, handle, block.length);
  if (current.bios_mode == kPaletteMode && !save_palette(pc, handle)) return false;
  return write_block(pc, handle, FarPtr{block.segment, 0}, block.length);
}

bool restore_bios_image(Machine& pc, uint16_t handle, const CurrentBlock& current) {
  const ScreenBlock& block = current.block;
  if (block.kind == BlockKind::FourPlanes) return restore_planes(pc, handle, block.length);
  if (current.bios_mode == kPaletteMode && !restore_palette(pc, handle)) return false;
  return read_block(pc, handle, FarPtr{block.segment, 0}, block.length);
}

bool save_image(Machine& pc, uint16_t handle, const OviLayout& layout) {
  if (!layout.vesa) return save_bios_image(pc, handle, layout.bios);
  return save_palette(pc, handle) && save_banks(pc, handle, *layout.vesa);
}

bool restore_image(Machine& pc, uint16_t handle, const OviLayout& layout) {
  if (!layout.vesa) return restore_bios_image(pc, handle, layout.bios);
  const uint32_t bank_length = file_bank_length(pc, handle, *layout.vesa);
  return restore_palette(pc, handle) && restore_banks(pc, handle, *layout.vesa, bank_length);
}

}  // namespace

uint32_t VesaImage::file_bytes(uint32_t bank_length) const {
  uint32_t bytes = kOviPaletteSize;
  for (uint16_t bank = 0; bank < banks(); ++bank) bytes += bank_bytes(bank, bank_length);
  return bytes;
}

std::optional<VesaImage> find_vesa_image(uint16_t vesa_mode) {
  for (const VesaImage& image : kVesaImages)
    if (image.mode == vesa_mode) return image;
  return std::nullopt;
}

bool SAVEOVI(Machine& pc, platform::Args args) {
  DosFile file(pc, dos::create(pc, platform::arg_text(args, 0)));
  if (!file.is_open()) return false;
  const std::optional<OviLayout> layout = current_layout(pc);
  if (!layout) return false;  // nothing written: the file layer leaves no file
  const bool written = save_image(pc, file.handle(), *layout);
  const bool closed = file.close();
  return written && closed;
}

bool RESTOVI(Machine& pc, platform::Args args) {
  DosFile file(pc, dos::open_read(pc, platform::arg_text(args, 0)));
  if (!file.is_open()) return false;
  const std::optional<OviLayout> layout = current_layout(pc);
  if (!layout) return false;
  return restore_image(pc, file.handle(), *layout);
}

}  // namespace formats
