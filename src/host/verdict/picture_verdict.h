#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "formats/picture_pipeline.h"
#include "platform/profile.h"

// What the host tells the user about one picture, from the file's own bytes and the reader's
// answer: nothing when it was shown as it should look, a warning when it was shown but its form
// does not fit the mode, a failure when it was not shown.
namespace host {

struct PictureVerdict {
  enum class Kind { Fine, Warning, Failure } kind = Kind::Fine;
  // What was found, beside the kind.
  enum class Finding {
    None,            // shown as it should look
    EmptyFile,       // not shown
    NotAPicture,     // not shown: none of the formats
    OtherFormat,     // not shown: a file of another type (other_type)
    NoModeShowsIt,   // not shown: a form that no mode shows as it is
    ModeCannotShow,  // not shown: the mode asked for cannot show the form
    ReaderRefused,   // not shown: the reader refused the file
    EndsEarly,       // shown only in part: the file ends in picture line missing_line (0-based)
    ModeMisfit,      // shown in a mode that does not fit the form
    FirstPlaneOnly,  // shown: a GEM IMG file of several planes, its first plane only
    NearestColours,  // shown: the EGA shows the picture's palette by the nearest colours
  } finding = Finding::None;
  std::optional<int> other_type = {};
  std::optional<int> missing_line = {};
  std::string text = {};  // the message, for Warning and Failure
};

struct PictureAsked {
  std::filesystem::path file;       // the host file
  std::string dos_path;             // as the command line leads to it (for the suggested command)
  int type = 0;                     // a picture type number of the format table
  std::optional<std::string> mode;  // the mode word of the screen; none: not a mode words name
  platform::Profile profile = platform::Profile::Svga;
  // PCX and OGF: how far the reader's own decoding got; without it judge_picture decodes the file
  std::optional<formats::LinesDecoded> lines_decoded;
};

PictureVerdict judge_picture(const PictureAsked& asked, bool reader_answer);

// "PCX file", "GX screen dump" ... of a picture type.
std::string format_name(int type);

// "PCX", "GX" ... of a picture type, as the type list names them.
std::string format_tag(int type);

// Where the first picture line that the file's run-length stream does not hold completely is, for
// a PCX or OGF file of that form; nullopt when every line is there (or the file is no such file).
std::optional<int> first_missing_line(const std::filesystem::path& file, int type);

}  // namespace host
