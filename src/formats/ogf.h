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

// Shows an OGF file (argument 1, a DOS name) in the adapter's current mode.
bool RESTOGF(platform::Machine& pc, platform::Args args);
// Saves the screen of the current BIOS graphics mode as an OGF file.
bool SAVEOGF(platform::Machine& pc, platform::Args args);

// The 32-byte OGF header as it lies in the file; two of its words sit at odd positions.
struct OgfHeader {
  std::array<uint8_t, 3> signature{'V', 'O', 'I'};
  uint8_t one = 1;
  Le16 xmin, ymin, xmax, ymax;
  Le16 screen_width, screen_height;
  Le16 mode;  // BIOS mode of the saved screen
  uint8_t planes = 0;
  uint8_t one_more = 1;
  uint8_t bits_per_pixel = 0;
  Le16 bytes_per_line;       // per plane, offset 21
  uint8_t palette_kind = 0;  // 0 grey, 1 palette block
  Le16 palette_length;       // L, offset 24: the block that ends the file
  uint8_t zero = 0;
  uint8_t must_be_zero = 0;  // anything else refuses the file
  std::array<uint8_t, 4> reserved{};
};
static_assert(sizeof(OgfHeader) == 32);

// The reader's checks of a header (its first 32 bytes, at least).
HeaderCheck check_ogf_header(std::span<const uint8_t> bytes);
// The reader's header checks, palette steps and run code.
extern const PictureReader kOgfReader;

// 0xFF starts a run: count (0-255), then the value; cut at the line's end, a count of 0 fills the
// rest of the line. Every other byte stands for itself.
size_t decode_ogf_line(ByteSource& in, std::span<uint8_t> line);
// Runs up to 255; a single 0xFF becomes FF 01 FF. out holds at least 2 x unit.size() + 1 bytes;
// answers the encoded length (0 when out is too small).
size_t encode_ogf_line(std::span<const uint8_t> unit, std::span<uint8_t> out);

}  // namespace formats
