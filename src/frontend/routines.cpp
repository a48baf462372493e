/*
 * Looks a type number up in the format table and copies out its reader and writer; the viewer
 * tests each for null.
 */
#include "frontend/routines.h"

#include "formats/format_table.h"

namespace frontend {

std::optional<PictureRoutines> routines_for(double type) {
  const formats::FormatRow* format = formats::format_of_type(type);
  if (!format) return std::nullopt;
  return PictureRoutines{format->reader, format->writer};
}

}  // namespace frontend
