#pragma once
#include <cstdint>

#include "platform/data_area.h"

// Where the program keeps its variables among the last bytes of its data segment (all zero when
// it starts).
namespace formats::variables {

using platform::DataArea;

// Nonzero once a GX file has set the colour-select byte; until then it is 0x40.
inline constexpr uint16_t kGxColourSelectSet = DataArea::kVariablesOffset;
inline constexpr uint16_t kGxColourSelect = DataArea::kVariablesOffset + 1;

// The PCX and OGF readers' last picture: the lines they went to decode, and how many of those
// the file held whole (16-bit words).
inline constexpr uint16_t kLinesTried = DataArea::kVariablesOffset + 2;
inline constexpr uint16_t kLinesWhole = DataArea::kVariablesOffset + 4;

static_assert(kLinesWhole + 2 <= DataArea::kVariablesOffset + DataArea::kVariablesSize);

}  // namespace formats::variables
