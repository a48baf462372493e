#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "formats/byte_order.h"
#include "formats/byte_source.h"
#include "formats/picture_pipeline.h"
#include "platform/machine.h"
#include "platform/routine.h"

namespace formats {

// Shows a PCX file (argument 1, a DOS name) in the adapter's current mode.
bool RESTPCX(platform::Machine& pc, platform::Args args);
// Saves the screen of the current BIOS graphics mode as a version-5 PCX file.
bool SAVEPCX(platform::Machine& pc, platform::Args args);

// The 128-byte PCX header as it lies in the file.
struct PcxHeader {
  uint8_t manufacturer = 0x0A;
  uint8_t version = 5;
  uint8_t encoding = 1;
  uint8_t bits_per_pixel = 0;  // per plane
  Le16 xmin, ymin, xmax, ymax;
  Le16 horizontal_resolution, vertical_resolution;
  std::array<uint8_t, 48> palette{};  // 16 triples red, green, blue
  uint8_t reserved = 0;
  uint8_t planes = 0;
  Le16 bytes_per_line;  // per plane
  Le16 palette_info;    // 2: grey
  std::array<uint8_t, 58> filler{};
};
static_assert(sizeof(PcxHeader) == 128);

// The reader's checks of a header (its first 128 bytes, at least).
HeaderCheck check_pcx_header(std::span<const uint8_t> bytes);
// The reader's header checks, palette steps and run code.
extern const PictureReader kPcxReader;

inline constexpr uint8_t kPcxManufacturer = 0x0A;
inline constexpr uint8_t kPcxPaletteMarker = 0x0C;
inline constexpr size_t kPcxPaletteBlockSize = 769;

// A byte with both top bits set is a run: count in the low six bits, then the value. The run is
// cut at the line's end; a count of 0 fills the rest of the line.
size_t decode_pcx_line(ByteSource& in, std::span<uint8_t> line);
// Two equal bytes always become a run (at most 63); a single byte from 0x80 up becomes C1 v.
// out holds at least 2 x unit.size() bytes; answers the encoded length (0 when out is too small).
size_t encode_pcx_line(std::span<const uint8_t> unit, std::span<uint8_t> out);

}  // namespace formats
