#pragma once
#include <optional>

#include "formats/format_table.h"

// The picture routines by picture type number: the reader that shows a file of the type and the
// writer that saves the screen as one.
namespace frontend {

using PictureRoutine = formats::PictureRoutine;

struct PictureRoutines {
  PictureRoutine reader = nullptr;  // nullptr: not in this build
  PictureRoutine writer = nullptr;
};

// The routines of a type number of the format table; nullopt for every other number (4, 5, 8 and
// above, negative or fractional), which names no picture format.
std::optional<PictureRoutines> routines_for(double type);

}  // namespace frontend
