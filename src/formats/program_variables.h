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

static_assert(kGxColourSelect < DataArea::kVariablesOffset + DataArea::kVariablesSize);

}  // namespace formats::variables
