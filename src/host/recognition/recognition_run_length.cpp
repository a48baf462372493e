// PCX and OGF: a header that says the picture's form (bits per pixel, planes, bytes per line,
// position and size, palette); the mode is the one whose screen the header names, else the
// smallest of the modes that show that form whole with its colours.
#include <algorithm>
#include <array>
#include <cstring>

#include "display/mode_table.h"
#include "display/palettes.h"
#include "formats/ogf.h"
#include "formats/pcx.h"
#include "formats/picture_pipeline.h"
#include "host/recognition/recognition_detail.h"

namespace host::recognition_detail {

namespace {

using display::MemoryLayout;
using display::ModeGeometry;

struct RunLengthForm {
  int bits = 0, planes = 0, plane_bytes = 0;
  int xmin = 0, ymin = 0, xmax = 0, ymax = 0;
  int screen_width = 0, screen_height = 0;  // what the header says the screen was
  bool colours_loaded = true;               // the mode's palette step gives the picture its colours
  bool black_and_white = false;             // colour 0 black and colour 1 white
  bool first_two_alike = false;             // colours 0 and 1 show the same: a palette mode shows nothing
  bool mode_0f_palette = false;             // the palette registers of monochrome mode 0x0F
  bool too_short = false;                   // the file ends before the least its picture takes
  formats::HeaderRefusal refusal = formats::HeaderRefusal::None;  // the reader's answer to the header
  formats::LineFormat line_format;                                 // as the header gives it

  int width() const { return xmax - xmin + 1; }
  int height() const { return ymax - ymin + 1; }
  bool readable() const { return refusal == formats::HeaderRefusal::None; }
  bool eight_bit() const { return bits == 8 && planes == 1; }
  bool one_bit_planes() const { return bits == 1; }
  bool cga_four_colour() const { return bits == 2 && planes == 1; }
  // 24-bit colour, packed 4-bit pixels, and other forms no mode's transfer shows as they are.
  bool shown_by_some_mode() const { return eight_bit() || one_bit_planes() || cga_four_colour(); }
};

// The form of the lines as the readers take it from the header, and the screen the header names.
RunLengthForm form_of(const formats::HeaderCheck& check, int screen_width, int screen_height) {
  const formats::LineFormat& line = check.format;
  RunLengthForm f;
  f.refusal = check.refusal;
  f.line_format = line;
  f.bits = line.bits_per_pixel;
  f.planes = std::max<int>(line.planes, 1);
  f.plane_bytes = line.plane_bytes;
  f.xmin = line.xmin, f.ymin = line.ymin, f.xmax = line.xmax, f.ymax = line.ymax;
  f.screen_width = screen_width, f.screen_height = screen_height;
  return f;
}

uint8_t level(uint8_t byte) { return (byte >> 2) & 3; }

// The palette register value of triple i, as load_ega_palette forms it.
uint8_t register_value(std::span<const uint8_t> palette, int i) {
  return display::ega_register_value(level(palette[size_t(i) * 3]), level(palette[size_t(i) * 3 + 1]),
                                     level(palette[size_t(i) * 3 + 2]));
}

void read_sixteen_colours(RunLengthForm& f, std::span<const uint8_t> palette) {
  if (palette.size() < 48) return;
  auto all = [&](int i, uint8_t l) {
    return level(palette[size_t(i) * 3]) == l && level(palette[size_t(i) * 3 + 1]) == l &&
           level(palette[size_t(i) * 3 + 2]) == l;
  };
  f.black_and_white = all(0, 0) && all(1, 3);
  f.first_two_alike = register_value(palette, 0) == register_value(palette, 1);
  // Mode 0x0F's registers hold only the video (0x08) and intensity (0x10) bits.
  bool only_mono_bits = true, any = false;
  for (int i = 0; i < 16; ++i) {
    const uint8_t v = register_value(palette, i);
    only_mono_bits = only_mono_bits && (v & ~0x18) == 0;
    any = any || v != 0;
  }
  f.mode_0f_palette = only_mono_bits && any;
}

bool holds(const ModeGeometry& g, const RunLengthForm& f) {
  switch (g.layout) {
    case MemoryLayout::CgaInterleaved:
      // The position fields do not count: 200 lines, each its first B bytes at a row step of B.
      return f.plane_bytes == 80 && f.width() * f.bits <= 640 && f.height() <= 200;
    case MemoryLayout::HerculesBanked: return f.plane_bytes <= 90 && f.xmax < 720 && f.ymax < g.lines;
    case MemoryLayout::Linear:
    case MemoryLayout::Planar:
    case MemoryLayout::VesaBanked: break;
  }
  return f.xmax < g.width && f.ymax < g.lines;
}

// The modes that show the form, best first. The front end reaches the VESA modes 256 to 262.
std::vector<uint16_t> candidate_modes(const RunLengthForm& f) {
  const std::vector<uint16_t> planar = {0x0D, 0x0E, 0x10, 0x12, 0x102, 0x104, 0x106};
  if (f.eight_bit() || (f.bits == 8 && f.planes > 1)) return {0x13, 0x100, 0x101, 0x103, 0x105};
  if (f.cga_four_colour()) return {0x04, 0x05};
  if (f.bits != 1) return planar;
  std::vector<uint16_t> modes = planar;
  if (f.mode_0f_palette) modes.insert(modes.begin() + 2, uint16_t{0x0F});
  if (f.planes == 1) {
    // The two-colour modes load no palette: black and white.
    const std::vector<uint16_t> two_colour = {0x06, 0x11, 0x07};
    const bool two_colour_first = f.black_and_white || f.first_two_alike;
    modes.insert(two_colour_first ? modes.begin() : modes.end(), two_colour.begin(), two_colour.end());
  }
  return modes;
}

struct ModePick {
  uint16_t mode = 0;
  bool whole = false;
  bool named_by_header = false;
};

ModePick pick_mode(const RunLengthForm& f, const std::vector<uint16_t>& candidates) {
  for (uint16_t m : candidates) {
    const ModeGeometry* g = display::mode_geometry(m);
    if (holds(*g, f) && g->width == f.screen_width && g->lines == f.screen_height) return {m, true, true};
  }
  for (uint16_t m : candidates)
    if (holds(*display::mode_geometry(m), f)) return {m, true, false};
  return {candidates.back(), false, false};
}

std::string colours_text(const RunLengthForm& f) {
  const int bits = f.bits * f.planes;
  if (bits >= 24) return std::to_string(bits) + "-bit colour";
  return std::to_string(1 << bits) + " colours";
}

FormWords form_text(std::string_view format, int version, const RunLengthForm& f) {
  FormWords s = std::string(format);
  if (version >= 0) s += " version " + std::to_string(version);
  s += ", " + std::to_string(f.width()) + " x " + std::to_string(f.height()) + ", " + colours_text(f);
  s.detail(std::to_string(f.bits) + " bit" + (f.bits > 1 ? "s" : "") + " x " + std::to_string(f.planes) + " plane" +
           (f.planes > 1 ? "s" : "") + ", " + std::to_string(f.plane_bytes) + " bytes a line");
  if (f.xmin != 0 || f.ymin != 0) s += " at " + std::to_string(f.xmin) + "," + std::to_string(f.ymin);
  return s;
}

Recognition run_length_answer(int type, FormWords description, const RunLengthForm& f, bool writer_form,
                              std::optional<uint16_t> recorded_mode = std::nullopt) {
  const std::vector<uint16_t> candidates = candidate_modes(f);
  ModePick pick = pick_mode(f, candidates);
  if (recorded_mode) pick = {*recorded_mode, true, true};
  const bool shown = f.readable() && f.shown_by_some_mode();
  Confidence confidence = Confidence::Medium;
  if (f.too_short) {
    confidence = Confidence::Low;
    description += "; too short to hold its picture";
  } else if (!shown || !pick.whole) {
    description += !shown ? "; no mode shows this form as it is"
                          : "; larger than every screen of its form: no mode shows it whole";
    Recognition r = placed_nearest(type, choice_for(pick.mode), std::move(description));
    r.area = PixelArea{f.xmin, f.ymin, f.width(), f.height()};
    r.header_refusal = f.refusal;
    return r;
  } else if (!f.colours_loaded) {
    description += "; no palette of its own: shown in the mode's colours";
  } else if (pick.named_by_header && writer_form) {
    confidence = Confidence::High;
  }
  std::vector<ModeChoice> equal;
  if (f.cga_four_colour() && !recorded_mode) equal.push_back(choice_for(pick.mode == 0x04 ? 0x05 : 0x04));
  Recognition r = placed(type, choice_for(pick.mode), confidence, std::move(description), equal);
  r.lines = f.line_format;
  r.area = area_in(r, r.mode);
  r.header_refusal = f.refusal;
  if (shown && pick.whole) {
    for (uint16_t m : candidates) {
      const std::string w = choice_for(m).word;
      if (holds(*display::mode_geometry(m), f) &&
          std::find(r.showing_whole.begin(), r.showing_whole.end(), w) == r.showing_whole.end())
        r.showing_whole.push_back(w);
    }
  } else {
    r.showing_whole.clear();
  }
  return r;
}

std::string planes_text(int bits, int planes) {
  return std::to_string(bits) + " bit" + (bits > 1 ? "s" : "") + " x " + std::to_string(planes) + " plane" +
         (planes > 1 ? "s" : "");
}

// What a header that no reader takes says: the format, the size where its corners allow one,
// and the form of its pixels.
std::string header_words(std::string_view format, int version, const RunLengthForm& f) {
  std::string s(format);
  if (version >= 0) s += " version " + std::to_string(version);
  if (f.xmax >= f.xmin && f.ymax >= f.ymin) s += ", " + std::to_string(f.width()) + " x " + std::to_string(f.height());
  return s + ", " + planes_text(f.bits, f.planes);
}

// What in the form makes it one no reader takes (pixels of other widths than `bits`, more than
// four planes, lines shorter than the width, corners the wrong way round); nullopt for a form
// the readers take.
std::optional<std::string> unreadable_form(std::string_view format, const RunLengthForm& f,
                                           std::initializer_list<int> bits) {
  const std::string no = "no " + std::string(format) + " has ";
  if (f.xmax < f.xmin || f.ymax < f.ymin)
    return "its corners " + std::to_string(f.xmin) + "," + std::to_string(f.ymin) + " and " + std::to_string(f.xmax) +
           "," + std::to_string(f.ymax) + " are the wrong way round";
  if (std::find(bits.begin(), bits.end(), f.bits) == bits.end()) return no + std::to_string(f.bits) + " bits a pixel";
  if (f.planes > 4) return no + "more than 4 planes";
  if (f.plane_bytes == 0 || size_t(f.plane_bytes) * 8 < size_t(f.width()) * size_t(f.bits))
    return std::to_string(f.plane_bytes) + (f.plane_bytes == 1 ? " byte" : " bytes") + " a line";
  return std::nullopt;
}

bool all_zero(std::span<const uint8_t> bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; });
}

}  // namespace

std::optional<Recognition> recognise_pcx(const RecognitionInput& in, const std::vector<uint8_t>& head) {
  if (head.size() < sizeof(formats::PcxHeader)) return std::nullopt;
  const formats::HeaderCheck check = formats::check_pcx_header(head);
  const auto h = formats::header_from<formats::PcxHeader>(head);
  const int version = h.version;
  // The mark, a version of the format and one of its two encodings make a PCX header.
  if (check.refusal == formats::HeaderRefusal::NoSignature || (version != 0 && (version < 2 || version > 5)) ||
      h.encoding > 1)
    return std::nullopt;
  RunLengthForm f = form_of(check, h.horizontal_resolution.get(), h.vertical_resolution.get());
  if (std::optional<std::string> wrong = unreadable_form("PCX", f, {1, 2, 4, 8}))
    return damaged(type_of(formats::FormatId::Pcx), header_words("PCX", version, f), *wrong);
  read_sixteen_colours(f, h.palette);
  if (version == 3 && f.bits == 1 && f.planes == 1) f.black_and_white = true;
  if (f.eight_bit()) {
    const uint64_t size = in.size();
    const std::vector<uint8_t> mark = size >= formats::kPcxPaletteBlockSize + 128
                                          ? in.read(size - formats::kPcxPaletteBlockSize, 1)
                                          : std::vector<uint8_t>{};
    f.colours_loaded = version == 5 && !mark.empty() && mark[0] == formats::kPcxPaletteMarker;
  } else if (f.bits == 1 && !(f.planes == 1 && f.black_and_white)) {
    f.colours_loaded = version != 0 && version != 3;
  }
  // A run of the PCX code holds at most 63 bytes in two.
  const uint64_t picture = uint64_t(f.planes) * uint64_t(f.plane_bytes) * uint64_t(f.height());
  const uint64_t least = h.encoding == 1 ? (picture + 62) / 63 * 2 : picture;
  const uint64_t block = f.eight_bit() && f.colours_loaded ? formats::kPcxPaletteBlockSize : 0;
  f.too_short = in.size() < sizeof(formats::PcxHeader) + block + least;
  const bool writer_form = version == 5 && h.encoding == 1 && all_zero(h.filler);
  return run_length_answer(type_of(formats::FormatId::Pcx), form_text("PCX", version, f), f, writer_form);
}

std::optional<Recognition> recognise_ogf(const RecognitionInput& in, const std::vector<uint8_t>& head) {
  if (head.size() < sizeof(formats::OgfHeader)) return std::nullopt;
  const int type = type_of(formats::FormatId::Ogf);
  const formats::HeaderCheck check = formats::check_ogf_header(head);
  if (check.refusal == formats::HeaderRefusal::NoSignature) return std::nullopt;
  const auto h = formats::header_from<formats::OgfHeader>(head);
  RunLengthForm f = form_of(check, h.screen_width.get(), h.screen_height.get());
  if (check.refusal == formats::HeaderRefusal::ReservedByteSet)
    return damaged(type, header_words("OGF", -1, f), "its byte 27 is not 0");
  if (std::optional<std::string> wrong = unreadable_form("OGF", f, {1, 2, 8}))
    return damaged(type, header_words("OGF", -1, f), *wrong);
  const uint16_t length = h.palette_length.get();
  if (in.size() < sizeof(formats::OgfHeader) + length)
    return damaged(type, header_words("OGF", -1, f),
                   "a palette block of " + std::to_string(length) + " bytes in a file of " + std::to_string(in.size()));
  if (h.palette_kind == 1 && length >= 48) read_sixteen_colours(f, in.read(in.size() - length, 48));
  const uint16_t needed = f.eight_bit() ? 768 : f.cga_four_colour() ? 1 : 48;
  f.colours_loaded = h.palette_kind == 0 || (h.palette_kind == 1 && length >= needed) || (f.bits == 1 && f.planes == 1);
  // The writer records the BIOS mode of the saved screen; it decides when the form is that mode's.
  std::optional<uint16_t> recorded;
  const ModeGeometry* g = display::mode_geometry(h.mode.get());
  if (g && g->saved_by_writers && g->bits_per_pixel == f.bits && g->planes == f.planes &&
      g->bytes_per_line == f.plane_bytes && g->width == f.width() && g->lines == f.height())
    recorded = h.mode.get();
  const bool writer_form = h.one == 1 && h.one_more == 1 && h.zero == 0 && all_zero(h.reserved);
  return run_length_answer(type, form_text("OGF", -1, f), f, writer_form, recorded);
}

}  // namespace host::recognition_detail
