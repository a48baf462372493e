#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/picture_pipeline.h"
#include "platform/profile.h"

// Knowing a picture file from its bytes, never from its name: which of the formats it is, the
// display mode and adapter that show it (the one it was made for, else one that shows it whole
// with its colours), how sure that is, and for any other file what it looks like instead.
namespace host {

// How the recogniser reads a file: its size, and byte ranges on demand, so that it reads only
// what an answer needs (a header, a palette block at the end, the planes of a memory image).
class RecognitionInput {
 public:
  virtual ~RecognitionInput() = default;
  virtual uint64_t size() const = 0;
  // Up to count bytes from offset; fewer at the end of the file.
  virtual std::vector<uint8_t> read(uint64_t offset, size_t count) const = 0;
};

enum class Confidence {
  None,    // not one of the formats
  Low,     // the file's size alone, or a form that no mode shows as it is
  Medium,  // a header that fits, or a memory image whose contents tell its mode
  High,    // a header or stream that the program's own writer makes, checked to its end
};
std::string_view confidence_name(Confidence c);

// A picture's own rectangle on the screen in pixels (PCX, OGF), where the reader draws it in a
// mode, before clipping to the screen.
struct PixelArea {
  int x = 0, y = 0, width = 0, height = 0;
};

struct Recognition {
  std::optional<int> type;  // the picture type number of the format table; none: not placed
  std::string mode;         // the mode word: "19", "257", "HG"; "" when not placed
  platform::Profile adapter = platform::Profile::Svga;
  Confidence confidence = Confidence::None;
  std::vector<std::string> equally_fitting;  // other modes that fit as well as `mode`
  std::vector<std::string> showing_whole;    // every mode word that shows it whole, `mode` first
  std::optional<PixelArea> area;             // PCX and OGF, in `mode`; the others fill the screen
  std::optional<formats::LineFormat> lines;  // PCX and OGF: the lines as the header gives them
  std::string description;                   // format, size, colours, form; no tabs
  // The format and its form without the details the description adds in brackets and after it:
  // "PCX version 5, 320 x 200, 256 colours"; "" when not placed.
  std::string form;
  // PCX and OGF: why the reader refuses the header (None: it takes it).
  formats::HeaderRefusal header_refusal = formats::HeaderRefusal::None;
  bool unreadable = false;  // not placed because the file cannot be read or is a directory
  // Not placed: the header of a format (or a DCX table) is there, but wrong in a way no reader
  // takes; the description names the format and what is wrong.
  bool damaged = false;
  std::optional<int> damaged_type;  // the type number of the format whose header it is

  bool placed() const { return type.has_value(); }
  bool ambiguous() const { return !equally_fitting.empty(); }
};

Recognition recognise(const RecognitionInput& input);
Recognition recognise(std::span<const uint8_t> bytes);
// A file that cannot be opened or is a directory is not placed and unreadable; the description
// says why.
Recognition recognise_file(const std::filesystem::path& path);

// The form alone, without what the recogniser says after it ("; no mode shows this form ...").
std::string form_alone(const Recognition& r);
// The same with its article: "a PCX version 5, 320 x 200, 24-bit colour".
std::string a_form(const Recognition& r);

// Does the mode word (as the command line takes it: "18", "0x12" is not, "hg" is "HG") show the
// recognised picture whole?
bool shows_whole(const Recognition& r, std::string_view mode_word);

// Where the reader draws a recognised PCX or OGF picture in the mode of the mode word; nullopt
// for the other formats and for a word that names no picture mode.
std::optional<PixelArea> area_in(const Recognition& r, std::string_view mode_word);

// The mode word of a BIOS or VESA mode number as the command line takes it; 7 stands for
// Hercules graphics ("HG"), the only graphics mode numbered 7.
std::string mode_word(uint16_t mode);
// The mode number of a mode word: "HG" (any case) gives 7; nullopt for a word that is no number.
std::optional<uint16_t> mode_number(std::string_view word);

}  // namespace host
