#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "formats/picture_pipeline.h"
#include "platform/machine.h"
#include "platform/routine.h"

// The picture formats, one row each: what the program, the host's options, help, messages,
// recognition, run reports and the desktop's MIME data know of a format. A format is a file pair
// in this folder and a row here.
namespace formats {

using PictureRoutine = bool (*)(platform::Machine&, platform::Args);

// Which format a row is, for the code that treats one format in its own way (the host's
// recognisers, the run-length line checks).
enum class FormatId : uint8_t { Pcx, Ogf, Gx, Img, Pic, Ovi };

// One rule of the shared MIME database's magic: the value at the offset, read as the type says
// ("byte", "string", "big16", "little16"). Each of `values` is a rule of its own, and a rule
// holds only when one of those `within` it holds too.
struct MimeMatch {
  std::string_view type;
  int offset;
  std::span<const std::string_view> values;
  std::span<const MimeMatch> within;
};

struct MimeGlob {
  std::string_view pattern;
  int weight = 0;  // 0: the database's default (50)
};

// The format's entry in the shared MIME database.
struct MimeEntry {
  std::string_view type;     // "image/x-ogf"
  std::string_view comment;  // what a file manager calls it
  std::span<const std::string_view> aliases = {};
  std::span<const MimeGlob> globs = {};
  int magic_priority = 0;  // with magic rules
  std::span<const MimeMatch> magic = {};
};

struct FormatRow {
  FormatId id;
  int type;                    // the picture type number of the command line
  std::string_view tag;        // "PCX": how type lists name it
  std::string_view name;       // "PCX file": how messages name it
  std::string_view extension;  // ".PCX": the name the converter gives its files
  PictureRoutine reader;       // shows a file in the current mode
  PictureRoutine writer;       // saves the screen of the current mode
  // The mode words (as the command line takes them) whose screens the writer saves, on the
  // adapters that have the mode.
  std::span<const std::string_view> modes;
  bool headerless;  // nothing but its size tells a file: recognised last, and never over text
  // PCX and OGF: the reader's header, palette and run code, which count the lines decoded.
  const PictureReader* lines = nullptr;
  MimeEntry mime;
};

// Every format, in the order the recogniser tries them: the surest headers first, the headerless
// last.
std::span<const FormatRow> format_table();

// The row of a picture type number; nullptr for every number that names none (4, 5, 8 and
// above, negative or fractional).
const FormatRow* format_of_type(double type);

const FormatRow& format_row(FormatId id);

}  // namespace formats
