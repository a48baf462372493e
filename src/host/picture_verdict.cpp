/*
 * Words the message for a picture after its reader has run: why it was not shown, that it was
 * shown only in part, or that the mode does not fit it. judge_picture leads the way, setting the
 * reader's answer against what recognise_file finds in the file and returning at the first finding
 * that applies. Where it can, a message names a mode or a complete command that would work. For
 * PCX and OGF files the lines are also decoded again here, to find where a shortened file stops.
 */
#include "host/picture_verdict.h"

#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "formats/byte_source.h"
#include "formats/ogf.h"
#include "formats/pcx.h"
#include "host/mode_words.h"
#include "host/recognition.h"

namespace host {

namespace {

using Kind = PictureVerdict::Kind;

// The recogniser's description up to where it names a mode: "PCX version 5, 320 x 200, 256 colours (...)".
std::string form_of(const Recognition& r) {
  // Where a mark is missing, find gives npos and substr keeps the whole text, so a description
  // without a mode or a bracket passes unchanged.
  std::string form = r.description.substr(0, r.description.find("; shown in"));
  return form.substr(0, form.find(" ("));
}

// Goes by the first letter and knows capitals only, which suits names such as "OGF file" (an) and
// "PCX file" (a). Words in small letters get "a", as in "a type 4".
std::string article(const std::string& noun) {
  const char c = noun.empty() ? 'x' : noun[0];
  return (c == 'A' || c == 'E' || c == 'I' || c == 'O' || c == 'U') ? "an " + noun : "a " + noun;
}

// The mode word that shows the picture whole on this adapter, else the recogniser's own choice
// with the adapter it needs.
std::string fitting_mode(const Recognition& r, platform::Profile profile) {
  // The order of showing_whole decides: the first mode that the adapter has is the one suggested.
  for (const std::string& word : r.showing_whole) {
    if (adapter_has_mode(profile, word)) return mode_text(word);
  }
  // Empty when the recogniser has no mode either; misfit then leaves its advice out.
  if (r.mode.empty()) return {};
  return mode_text(r.mode) + " with --adapter=" + std::string(platform::profile_name(r.adapter));
}

std::string quoted(const std::string& word) {
  return word.find_first_of(" *?'\"\\$") == std::string::npos ? word : "'" + word + "'";
}

// Needs a recognised type, since r.type is read without a test; judge_picture calls it only after
// placed(). The adapter option appears only when the picture needs another adapter than the one in
// use, so the command may be as short as "mavrok NAME 3 19".
std::string command_for(const Recognition& r, const PictureAsked& asked) {
  std::string command = "mavrok ";
  if (r.adapter != asked.profile) command += "--adapter=" + std::string(platform::profile_name(r.adapter)) + " ";
  return command + quoted(asked.dos_path) + " " + std::to_string(*r.type) + " " + r.mode;
}

PictureVerdict not_shown(std::string why) { return {Kind::Failure, "not shown: " + std::move(why)}; }

// Goes from the most certain reason to the least: no mode shows the picture whole, then the asked
// mode does not, and only then the bare statement that the reader refused it.
PictureVerdict refused(const PictureAsked& asked, const Recognition& r) {
  const std::string format = format_name(asked.type);
  if (r.showing_whole.empty()) return not_shown(article(form_of(r)) + ", which no mode shows as it is");
  const std::string fits = fitting_mode(r, asked.profile);
  if (asked.mode && !shows_whole(r, *asked.mode)) {
    return not_shown(mode_text(*asked.mode) + " cannot show " + article(form_of(r)) + "; " + fits + " can");
  }
  return not_shown("the reader of the " + format + "s refused " + article(form_of(r)));
}

std::optional<PictureVerdict> misfit(const PictureAsked& asked, const Recognition& r) {
  // No warning without an asked mode, nor where no mode at all would show the picture whole, as
  // there would be nothing better to choose.
  if (!asked.mode || r.showing_whole.empty() || shows_whole(r, *asked.mode)) return std::nullopt;
  const std::string fits = fitting_mode(r, asked.profile);
  return PictureVerdict{Kind::Warning, "shown in " + mode_text(*asked.mode) + ", which does not fit " +
                                           article(form_of(r)) + (fits.empty() ? "" : "; use " + fits)};
}

// A file that cannot be opened gives an empty vector, which stream_form then rejects as too short
// for a header.
std::vector<uint8_t> file_bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct StreamForm {
  size_t header = 0;
  size_t line_bytes = 0;
  int lines = 0;
};

// The size test must come before the header is read from the bytes. A line covers all its planes,
// so 80 bytes per line in 4 planes make 320; ymin and ymax are both part of the picture, so 0 to
// 199 makes 200 lines.
std::optional<StreamForm> stream_form(const std::vector<uint8_t>& bytes, int type) {
  if (type == 3 && bytes.size() >= sizeof(formats::PcxHeader)) {
    const auto h = formats::header_from<formats::PcxHeader>(bytes);
    return StreamForm{sizeof h, size_t(h.bytes_per_line.get()) * h.planes, h.ymax.get() - h.ymin.get() + 1};
  }
  if (type == 6 && bytes.size() >= sizeof(formats::OgfHeader)) {
    const auto h = formats::header_from<formats::OgfHeader>(bytes);
    return StreamForm{sizeof h, size_t(h.bytes_per_line.get()) * h.planes, h.ymax.get() - h.ymin.get() + 1};
  }
  return std::nullopt;
}

}  // namespace

// The names are singular nouns, because the messages put an article before them or an "s" after
// them. Numbers without a name, such as 4, still give a usable text, as the asked type can be any
// number.
std::string format_name(int type) {
  switch (type) {
    case 0: return "OVI memory image";
    case 1: return "PIC memory image";
    case 2: return "GEM IMG file";
    case 3: return "PCX file";
    case 6: return "OGF file";
    case 7: return "GX screen dump";
    default: return "type " + std::to_string(type);
  }
}

std::string format_tag(int type) {
  switch (type) {
    case 0: return "OVI";
    case 1: return "PIC";
    case 2: return "IMG";
    case 3: return "PCX";
    case 6: return "OGF";
    case 7: return "GX";
    default: return "type " + std::to_string(type);
  }
}

std::optional<int> first_missing_line(const std::filesystem::path& file, int type) {
  const std::vector<uint8_t> bytes = file_bytes(file);
  const std::optional<StreamForm> form = stream_form(bytes, type);
  // A header that yields no bytes or no lines leaves nothing to decode, so it counts as nothing
  // missing rather than as a cut file.
  if (!form || form->line_bytes == 0 || form->lines <= 0) return std::nullopt;
  formats::ByteSource source(std::span<const uint8_t>(bytes).subspan(form->header));
  std::vector<uint8_t> line(form->line_bytes);
  for (int y = 0; y < form->lines; ++y) {
    // Both decoders read on from where the last line left the source, so the lines must be decoded
    // in order and none skipped. Fewer bytes than the line holds means that the data ended within
    // it.
    const size_t got = type == 3 ? formats::decode_pcx_line(source, line) : formats::decode_ogf_line(source, line);
    if (got < line.size()) return y;
  }
  return std::nullopt;
}

PictureVerdict judge_picture(const PictureAsked& asked, bool reader_answer) {
  std::error_code ec;
  // file_size reports a failure through ec, so only a size that was really read as 0 counts as
  // empty; other files go on to the recogniser.
  if (std::filesystem::file_size(asked.file, ec) == 0 && !ec) return not_shown("the file is empty");
  const Recognition r = recognise_file(asked.file);
  const std::string format = format_name(asked.type);
  if (!r.placed()) return not_shown("not " + article(format) + " (" + r.description + ")");
  // A reader that refused the file makes any other recognised type worth reporting. If it accepted
  // the file, the recogniser has to be at least Medium sure before it may contradict it.
  if (*r.type != asked.type && (!reader_answer || r.confidence >= Confidence::Medium)) {
    return not_shown("it is " + article(format_name(*r.type)) + " (type " + std::to_string(*r.type) + "), not " +
                     article(format) + "; try " + command_for(r, asked));
  }
  // Reached only when the reader accepted the file and the recogniser was less than Medium sure of
  // another type; the reader's word then stands, and the checks below, which rely on the types
  // agreeing, are skipped.
  if (*r.type != asked.type) return {};
  if (!reader_answer) return refused(asked, r);
  if (const std::optional<int> missing = first_missing_line(asked.file, asked.type)) {
    return {Kind::Failure, "shown only in part: the file ends early, in picture line " + std::to_string(*missing + 1) +
                               " of " + std::to_string(r.area ? r.area->height : 0)};
  }
  return misfit(asked, r).value_or(PictureVerdict{});
}

}  // namespace host
