/*
 * Weighs the reader's yes or no about one picture file against what the recogniser finds in the
 * file's own bytes, and words the result for the user. judge_picture runs the checks in a fixed
 * order, and the first one that finds something decides: failures come first, then the warnings
 * for a picture that was shown. The helpers either build a finished verdict or return nullopt,
 * which lets the next check speak. Nothing is kept between calls. The checks that need header,
 * palette or line data read the file themselves, and stay silent when they cannot get enough
 * bytes.
 */
#include "host/verdict/picture_verdict.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <system_error>
#include <vector>

#include "formats/byte_source.h"
#include "formats/format_table.h"
#include "formats/ogf.h"
#include "formats/pcx.h"
#include "host/common/whole_file.h"
#include "host/recognition/mode_words.h"
#include "host/recognition/recognition.h"
#include "platform/adapter_table.h"
#include "platform/adapters/text_render.h"

namespace host {

namespace {

using Kind = PictureVerdict::Kind;
using Finding = PictureVerdict::Finding;

// A type number without a row in the format table matches no format, so callers need not test for
// it first.
bool is_format(int type, formats::FormatId id) {
  const formats::FormatRow* format = formats::format_of_type(type);
  return format && format->id == id;
}

// Goes by the first letter alone, and only a capital vowel gives "an": "OGF file" becomes "an OGF
// file", "PCX file" becomes "a PCX file".
std::string article(const std::string& noun) {
  const char c = noun.empty() ? 'x' : noun[0];
  return (c == 'A' || c == 'E' || c == 'I' || c == 'O' || c == 'U') ? "an " + noun : "a " + noun;
}

// The mode word that shows the picture whole on this adapter, else the recogniser's own choice
// with the adapter it needs.
std::string fitting_mode(const Recognition& r, platform::Profile profile) {
  // The order of showing_whole decides: the first word this adapter has wins, even if later ones
  // would fit too.
  for (const std::string& word : r.showing_whole) {
    if (adapter_has_mode(profile, word)) return mode_text(word);
  }
  // Empty when the recogniser has no mode to offer; misfit then leaves out its "; use" part.
  if (r.mode.empty()) return {};
  return mode_text(r.mode) + " with --adapter=" + std::string(platform::profile_name(r.adapter));
}

// The backslash is among the characters that call for quotes, so a DOS path with a directory gets
// them: PICS\A.PCX becomes 'PICS\A.PCX', while A.PCX stays bare.
std::string quoted(const std::string& word) {
  return word.find_first_of(" *?'\"\\$") == std::string::npos ? word : "'" + word + "'";
}

// Reads r.type without a test, so r must be placed; judge_picture calls this only after checking
// that. The mode goes in as the bare word the command line takes, not as mode_text words it for
// messages.
std::string command_for(const Recognition& r, const PictureAsked& asked) {
  std::string command = "mavrok ";
  if (r.adapter != asked.profile) command += "--adapter=" + std::string(platform::profile_name(r.adapter)) + " ";
  return command + quoted(asked.dos_path) + " " + std::to_string(*r.type) + " " + r.mode;
}

// Leaves other_type and missing_line empty; a caller that has one adds it to the result.
PictureVerdict not_shown(Finding finding, std::string why) {
  return {.kind = Kind::Failure, .finding = finding, .text = "not shown: " + std::move(why)};
}

PictureVerdict warning(Finding finding, std::string text) {
  return {.kind = Kind::Warning, .finding = finding, .text = std::move(text)};
}

// For a file of the right type that the reader did not take. The causes are tried from the widest
// to the narrowest: no mode shows the form, the mode asked for does not, and only then the reader
// itself.
PictureVerdict refused(const PictureAsked& asked, const Recognition& r) {
  const std::string format = format_name(asked.type);
  if (r.showing_whole.empty())
    return not_shown(Finding::NoModeShowsIt, article(form_alone(r)) + ", which no mode shows whole");
  const std::string fits = fitting_mode(r, asked.profile);
  if (asked.mode && !shows_whole(r, *asked.mode)) {
    return not_shown(Finding::ModeCannotShow,
                     mode_text(*asked.mode) + " cannot show " + article(r.form) + "; " + fits + " can");
  }
  // Either the mode would show the form whole or no mode word is known, so the mode cannot be
  // blamed.
  return not_shown(Finding::ReaderRefused, "the reader of the " + format + "s refused " + article(r.form));
}

// The counterpart of refused for a picture that was shown. Without a mode word there is nothing to
// compare the form with, so it says nothing.
std::optional<PictureVerdict> misfit(const PictureAsked& asked, const Recognition& r) {
  if (!asked.mode || shows_whole(r, *asked.mode)) return std::nullopt;
  if (r.showing_whole.empty()) {
    return warning(Finding::ModeMisfit, "shown in " + mode_text(*asked.mode) + ", but no mode shows " +
                                            article(form_alone(r)) + " whole; mavrok --to-png writes its own pixels");
  }
  const std::string fits = fitting_mode(r, asked.profile);
  return warning(Finding::ModeMisfit, "shown in " + mode_text(*asked.mode) + ", which does not fit " + article(r.form) +
                                          (fits.empty() ? "" : "; use " + fits));
}

// The four levels are evenly spaced, 0x55 apart; four levels in each of three channels make the 64
// colours of the EGA.
bool full_scale(uint8_t v) { return v == 0x00 || v == 0x55 || v == 0xAA || v == 0xFF; }
// True for 0x00, 0x04, 0x08 and 0x0C only, which is again four levels for a channel.
bool level_bits_only(uint8_t v) { return (v & ~0x0C) == 0; }

// One of the 16 colours of a CGA-type monitor, as the adapters show them.
bool rgbi_colour(uint8_t r, uint8_t g, uint8_t b) {
  // The match must be exact in all three channels; a level that is off by one already counts as
  // another colour.
  for (uint8_t index = 0; index < 16; ++index) {
    if (platform::rgbi_colour(index) == platform::Rgb{r, g, b}) return true;
  }
  return false;
}

// The 16 colours a PCX or OGF picture of 16 colours brings along (8-bit levels), else none: from
// the PCX header, or from the palette at the end of an OGF file.
std::optional<std::array<uint8_t, 48>> sixteen_colours(const std::filesystem::path& file, int type) {
  std::array<uint8_t, 48> palette{};
  if (is_format(type, formats::FormatId::Pcx)) {
    const auto head = read_file(file, 0, sizeof(formats::PcxHeader));
    // The read may bring fewer bytes than asked for when the file is short, so the size is tested
    // before the bytes are taken as a header.
    if (!head || head->size() < sizeof(formats::PcxHeader)) return std::nullopt;
    const auto h = formats::header_from<formats::PcxHeader>(*head);
    // 16 colours need 4 bits a pixel in all: 1 bit in 4 planes or 4 bits in 1 plane. A plane count
    // of 0 is taken as 1.
    if (h.bits_per_pixel * std::max<int>(h.planes, 1) != 4) return std::nullopt;
    std::copy_n(h.palette.begin(), 48, palette.begin());
    return palette;
  }
  if (is_format(type, formats::FormatId::Ogf)) {
    const auto head = read_file(file, 0, sizeof(formats::OgfHeader));
    if (!head || head->size() < sizeof(formats::OgfHeader)) return std::nullopt;
    const auto h = formats::header_from<formats::OgfHeader>(*head);
    const size_t length = h.palette_length.get();
    if (h.bits_per_pixel * std::max<int>(h.planes, 1) != 4 || h.palette_kind != 1 || length < 48) return std::nullopt;
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(file, ec);
    // Keeps the subtraction below from wrapping under zero and the palette from reaching into the
    // header.
    if (ec || size < sizeof h + length) return std::nullopt;
    // The palette is the last length bytes of the file: with 10000 bytes and a length of 48 it
    // starts at 9952. Of a longer palette only the first 16 colours are taken.
    const auto colours = read_file(file, size - length, 48);
    if (!colours || colours->size() < 48) return std::nullopt;
    std::copy_n(colours->begin(), 48, palette.begin());
    return palette;
  }
  return std::nullopt;
}

// The EGA has no DAC: its 350-line modes show 64 colours, its 200-line modes the 16 of a
// CGA-type monitor. A palette outside those is shown by the nearest.
std::optional<PictureVerdict> palette_misfit(const PictureAsked& asked) {
  const platform::AdapterRow& adapter = platform::adapter_row(asked.profile);
  // Needs an adapter with the EGA BIOS but no DAC, and a known mode; the file is not read
  // otherwise.
  if (!adapter.ega_bios() || adapter.has_dac() || !asked.mode) return std::nullopt;
  const std::optional<std::array<uint8_t, 48>> palette = sixteen_colours(asked.file, asked.type);
  if (!palette) return std::nullopt;
  // In a mode that neither branch below names, shows stays empty and no warning is given.
  bool exact = true;
  std::string shows;
  if (*asked.mode == "13" || *asked.mode == "14") {
    shows = "only the 16 colours of a CGA-type monitor";
    for (size_t i = 0; i < 48; i += 3)
      exact = exact && rgbi_colour((*palette)[i], (*palette)[i + 1], (*palette)[i + 2]);
  } else if (*asked.mode == "15" || *asked.mode == "16") {
    shows = "its 64 colours";
    // The palette as a whole must keep to one of the two scales. One that mixes 0x04 with 0x55
    // fails both tests and gets the warning, though each value alone would pass one of them.
    exact = std::all_of(palette->begin(), palette->end(), full_scale) ||
            std::all_of(palette->begin(), palette->end(), level_bits_only);
  }
  if (exact || shows.empty()) return std::nullopt;
  return warning(Finding::NearestColours, "shown in " + mode_text(*asked.mode) + " on the ega adapter, which shows " +
                                              shows +
                                              ": the picture's palette by the nearest; --adapter=vga shows it "
                                              "exactly");
}

// A GEM IMG file of several planes (decoded by the reader, as every file with runs, patterns or
// lines of another length) shows its first plane only.
std::optional<PictureVerdict> planes_left_out(const PictureAsked& asked) {
  if (!is_format(asked.type, formats::FormatId::Img)) return std::nullopt;
  const auto head = read_file(asked.file, 0, 6);
  if (!head || head->size() < 6) return std::nullopt;
  // The count is stored high byte first: the bytes 0x00 0x04 give 4 planes, 0x01 0x00 would give
  // 256.
  const unsigned planes = unsigned((*head)[4]) << 8 | (*head)[5];
  if (planes <= 1) return std::nullopt;
  return warning(Finding::FirstPlaneOnly,
                 "shown with its first plane only: a GEM IMG file of " + std::to_string(planes) + " planes");
}

// The lines of a PCX or OGF file as its header says them, whether or not the reader takes it.
std::optional<formats::LineFormat> line_format(const std::vector<uint8_t>& bytes, const formats::FormatRow& format) {
  // check_header gets the bytes only when a whole header is there; a format without a line decoder
  // has no entry to ask.
  if (!format.lines || bytes.size() < format.lines->header_size) return std::nullopt;
  return format.lines->check_header(bytes).format;
}

// The picture's lines as its header gives them; 0 for the formats without.
int picture_lines(const Recognition& r) { return r.lines ? std::max(0, r.lines->ymax - r.lines->ymin + 1) : 0; }

// The reader's count answers for the file's lines unless the screen ended before they did.
std::optional<int> missing_line(const PictureAsked& asked, const Recognition& r) {
  if (asked.lines_decoded && r.lines) {
    const formats::LinesDecoded lines = *asked.lines_decoded;
    // Both ends of the picture count as lines: ymin 0 and ymax 199 are 200 lines.
    if (lines.whole >= picture_lines(r)) return std::nullopt;
    // Lines are counted from 0, so the number of whole lines is also the index of the first broken
    // one: 121 tried and 120 whole gives 120. When all tried lines were whole but fewer than the
    // picture has, the count proves nothing about the rest.
    if (lines.whole < lines.tried) return lines.whole;
  }
  // The file is decoded here from its start, without a screen that could end too soon.
  return first_missing_line(asked.file, asked.type);
}

}  // namespace

// A number outside the table still gives a usable text, "type " and the number, so a message never
// has a gap there.
std::string format_name(int type) {
  const formats::FormatRow* format = formats::format_of_type(type);
  return format ? std::string(format->name) : "type " + std::to_string(type);
}

std::string format_tag(int type) {
  const formats::FormatRow* format = formats::format_of_type(type);
  return format ? std::string(format->tag) : "type " + std::to_string(type);
}

std::optional<int> first_missing_line(const std::filesystem::path& file, int type) {
  const formats::FormatRow* format = formats::format_of_type(type);
  if (!format || !format->lines) return std::nullopt;
  const std::vector<uint8_t> bytes = read_file(file).value_or(std::vector<uint8_t>{});
  const std::optional<formats::LineFormat> lines = line_format(bytes, *format);
  if (!lines) return std::nullopt;
  // One decoded line holds all planes: 80 bytes in each of 4 planes make 320.
  const size_t line_bytes = size_t(lines->plane_bytes) * lines->planes;
  const int count = lines->ymax - lines->ymin + 1;
  // A line of no bytes would always count as complete, and inverted bounds leave no line to look
  // for.
  if (line_bytes == 0 || count <= 0) return std::nullopt;
  // The source keeps its place from one line to the next, so the lines must be decoded in order
  // from the end of the header.
  formats::ByteSource source(std::span<const uint8_t>(bytes).subspan(format->lines->header_size));
  std::vector<uint8_t> line(line_bytes);
  for (int y = 0; y < count; ++y) {
    if (format->lines->decode_line(source, line) < line.size()) return y;
  }
  return std::nullopt;
}

PictureVerdict judge_picture(const PictureAsked& asked, bool reader_answer) {
  std::error_code ec;
  // A file whose size cannot be had is not called empty; it goes on to the recogniser.
  if (std::filesystem::file_size(asked.file, ec) == 0 && !ec) return not_shown(Finding::EmptyFile, "the file is empty");
  const Recognition r = recognise_file(asked.file);
  const std::string format = format_name(asked.type);
  // A damaged file of the very type asked for is told by its description alone; "not a PCX file"
  // would be wrong for it.
  if (!r.placed() && r.damaged_type == asked.type) return not_shown(Finding::NotAPicture, r.description);
  if (!r.placed()) return not_shown(Finding::NotAPicture, "not " + article(format) + " (" + r.description + ")");
  // A reader that took the file is overruled only by a recognition of at least medium confidence;
  // after a refusal any confidence will do.
  if (*r.type != asked.type && (!reader_answer || r.confidence >= Confidence::Medium)) {
    PictureVerdict other =
        not_shown(Finding::OtherFormat, "it is " + article(format_name(*r.type)) + " (type " + std::to_string(*r.type) +
                                            "), not " + article(format) + "; try " + command_for(r, asked));
    other.other_type = r.type;
    return other;
  }
  // The reader took the file and the recogniser only weakly thinks otherwise: the reader is
  // believed and the verdict is Fine. Below this line both agree on the type.
  if (*r.type != asked.type) return {};
  if (!reader_answer) return refused(asked, r);
  if (const std::optional<int> missing = missing_line(asked, r)) {
    return {.kind = Kind::Failure,
            .finding = Finding::EndsEarly,
            .missing_line = missing,
            .text = "shown only in part: the file ends early, in picture line " + std::to_string(*missing + 1) +
                    " of " + std::to_string(picture_lines(r))};
  }
  // Planes left out say more than that no mode shows the file whole.
  if (std::optional<PictureVerdict> planes = planes_left_out(asked)) return *planes;
  // Only one warning is given, so a mode that does not fit hides a palette that does not.
  if (std::optional<PictureVerdict> form = misfit(asked, r)) return *form;
  return palette_misfit(asked).value_or(PictureVerdict{});
}

}  // namespace host
