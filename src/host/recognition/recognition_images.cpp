// The memory-image formats: GX screen dumps (a mode byte and a packed stream whose length that mode
// fixes), GEM IMG bit images (a big-endian header), PIC (BSAVE headers and the screen block sizes)
// and OVI (no header at all: the sizes of each mode's layout, and the DAC levels of its palette).
#include <algorithm>
#include <array>
#include <cstdio>

#include "display/mode_table.h"
#include "formats/gx.h"
#include "formats/ovi.h"
#include "formats/pic.h"
#include "formats/screen_blocks.h"
#include "host/recognition/recognition_detail.h"

namespace host::recognition_detail {

namespace {

using formats::BlockKind;

// ---- GX ----

constexpr uint8_t kVesaModeByteBase = 0x60;  // what the modelled SVGA's function 0Fh says in VESA mode n

std::optional<ModeChoice> gx_mode_choice(uint8_t mode_byte) {
  if (mode_byte == 0x07 || mode_byte == 0x08) return choice_for(0x07);
  if (mode_byte >= kVesaModeByteBase && mode_byte <= kVesaModeByteBase + 7)
    return choice_for(uint16_t(0x100 + mode_byte - kVesaModeByteBase));
  if (mode_byte <= 0x06 || (mode_byte >= 0x0D && mode_byte <= 0x13)) return choice_for(mode_byte);
  return std::nullopt;
}

// ---- OVI and PIC ----

bool dac_levels(std::span<const uint8_t> bytes) {
  return bytes.size() == formats::kOviPaletteSize &&
         std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b < 64; });
}

struct SizedLayout {
  uint64_t size;
  std::vector<ModeChoice> modes;  // the first is the most common of those that fit
  const char* form;
  bool four_planes = false;
};

std::string size_text(uint64_t size) { return std::to_string(size) + " bytes"; }

std::vector<ModeChoice> choices(std::initializer_list<uint16_t> modes) {
  std::vector<ModeChoice> c;
  for (uint16_t m : modes) c.push_back(choice_for(m));
  return c;
}

// The BIOS-mode layouts of a memory image of block sizes (PIC adds a header to each block).
std::vector<SizedLayout> bios_layouts(uint64_t header) {
  return {
      {2000 + header, choices({0x01, 0x00, 0x02}), "a 40 x 25 text screen"},
      {4000 + header, {choice_for(0x03), hercules_text()}, "an 80 x 25 text screen"},
      {0x4000 + header, choices({0x04, 0x05, 0x06}), "a CGA graphics screen"},
      {0x8000 + header, choices({0x07}), "a Hercules graphics page"},
      {38400 + header, choices({0x11}), "a 640 x 480 two-colour screen"},
      {4 * (28000 + header), choices({0x10, 0x0F, 0x0E, 0x0D}), "four EGA planes", true},
      {4 * (38400 + header), choices({0x12}), "four VGA planes", true},
  };
}

// Picks among the modes of a size: the four EGA planes tell by their contents.
Recognition memory_image_answer(int type, const RecognitionInput& in, const SizedLayout& layout, uint64_t header,
                                Confidence confidence, FormWords description) {
  std::vector<ModeChoice> modes = layout.modes;
  if (layout.four_planes && layout.modes.size() == 4) {
    if (std::optional<uint16_t> m = ega_mode_of_planes(in, header, 28000 + header)) {
      // 0x0F and 0x10 keep the same memory; only 0x0D and 0x0E leave a cleared surplus.
      if (*m == 0x0F || *m == 0x10) modes = choices({*m, uint16_t(*m == 0x0F ? 0x10 : 0x0F)});
      else modes = choices({*m});
      description += "; the planes' cleared surplus tells the mode";
    }
  }
  const ModeChoice chosen = modes.front();
  modes.erase(modes.begin());
  return placed(type, chosen, confidence, std::move(description) + ", " + layout.form, modes);
}

std::optional<SizedLayout> vesa_layout(uint64_t size) {
  for (uint16_t mode = 0x100; mode <= 0x107; ++mode) {
    const std::optional<formats::VesaImage> image = formats::find_vesa_image(mode);
    if (!image || image->banks() == 0) continue;
    const uint64_t banked = image->file_bytes(formats::kOviShortBankLength);
    const uint64_t full = image->file_bytes(formats::kOviFullBankLength);
    if (size == banked) return SizedLayout{size, {choice_for(mode)}, "palette and the picture in 65,535-byte banks"};
    if (size == full) return SizedLayout{size, {choice_for(mode)}, "palette and the whole picture"};
  }
  return std::nullopt;
}

// Is every line, as far as the file goes, one uncompressed bit-string record (0x80, count, bytes)?
// Other files use the GEM records that pack lines (solid and pattern runs, repeated lines).
bool bit_string_records(const RecognitionInput& in, uint64_t offset, uint16_t lines) {
  constexpr uint8_t kBitString = 0x80;
  for (uint16_t line = 0; line < lines && offset < in.size(); ++line) {
    const std::vector<uint8_t> head = in.read(offset, 2);
    if (head.empty() || head[0] != kBitString) return false;
    if (head.size() < 2) return true;
    offset += 2 + uint64_t(head[1]);
  }
  return true;
}

// The line records of a file as the reader takes them on a screen of `screen_lines` lines, when
// every one is a bit string of 80 or 90 bytes (a record cut short by the end of the file counts):
// the reader then places them at that record length, whatever the screen's line.
constexpr uint16_t kCgaScreenLines = 200, kHerculesScreenLines = 348;
struct ScreenLines {
  uint8_t first = 0;
  bool mixed = false;
  bool all(uint8_t count) const { return first == count && !mixed; }
};

std::optional<ScreenLines> screen_lines(const RecognitionInput& in, uint16_t screen_lines) {
  constexpr uint64_t kRecordsStart = 16;
  ScreenLines seen;
  uint64_t offset = kRecordsStart;
  for (uint16_t line = 0; line < screen_lines && offset < in.size(); ++line) {
    const std::vector<uint8_t> head = in.read(offset, 2);
    if (head[0] != 0x80) return std::nullopt;
    if (head.size() < 2) break;
    if (head[1] != 80 && head[1] != 90) return std::nullopt;
    if (line == 0) seen.first = head[1];
    seen.mixed = seen.mixed || head[1] != seen.first;
    offset += 2 + uint64_t(head[1]);
  }
  if (seen.first == 0) return std::nullopt;
  return seen;
}

// Screens repeat themselves: backgrounds and lines of one colour, text cells of a few attributes.
// A byte that equals one of the two before it is rare in random data (under 1 in 100) and common
// on any screen, so a file that only its size calls a memory image must show some of that.
bool looks_like_a_screen(const RecognitionInput& in) {
  constexpr size_t kSample = 0x10000;
  const std::vector<uint8_t> bytes = in.read(0, kSample);
  size_t repeats = 0;
  for (size_t i = 2; i < bytes.size(); ++i) repeats += bytes[i] == bytes[i - 1] || bytes[i] == bytes[i - 2];
  return repeats * 100 >= bytes.size() * 3;
}

}  // namespace

std::optional<uint16_t> ega_mode_of_planes(const RecognitionInput& in, uint64_t first_plane, uint64_t plane_stride) {
  constexpr size_t kPlane = 28000;
  std::array<long, 4> last{};
  for (int p = 0; p < 4; ++p) {
    const std::vector<uint8_t> plane = in.read(first_plane + uint64_t(p) * plane_stride, kPlane);
    const auto nonzero = std::find_if(plane.rbegin(), plane.rend(), [](uint8_t b) { return b != 0; });
    last[size_t(p)] = long(plane.rend() - nonzero) - 1;
  }
  const long reach = *std::max_element(last.begin(), last.end());
  if (reach < 0) return std::nullopt;
  if (reach < 8000) return 0x0D;
  if (reach < 16000) return 0x0E;
  return last[1] < 0 && last[3] < 0 ? 0x0F : 0x10;
}

std::optional<Recognition> recognise_gx(const RecognitionInput& in, const std::vector<uint8_t>& head) {
  const int type = type_of(formats::FormatId::Gx);
  if (head.size() < formats::kGxHeaderSize || in.size() > 0xFFFF) return std::nullopt;
  const uint8_t kind = head[0], mode_byte = head[1];
  if (kind != formats::kGxGraphicsKind && kind != formats::kGxTextKind) return std::nullopt;
  const bool text_row = formats::gx_mode_row(mode_byte).layout == formats::GxLayout::Text;
  if ((kind == formats::kGxTextKind) != text_row) return std::nullopt;
  const std::vector<uint8_t> file = in.read(0, size_t(in.size()));
  char what[64];
  std::snprintf(what, sizeof what, "GX screen dump of mode byte 0x%02X, %s", unsigned(mode_byte),
                text_row ? "text" : "graphics");
  const std::optional<ModeChoice> choice = gx_mode_choice(mode_byte);
  if (const size_t end = formats::gx_stream_end(file, formats::gx_file_row(file)); end != file.size()) {
    // Only a mode byte of this system's modes makes the two bytes a header.
    if (!choice) return std::nullopt;
    return damaged(type, what,
                   end < file.size()
                       ? "its packed screen ends at byte " + std::to_string(end) + " of " + std::to_string(file.size())
                       : "its packed screen goes on beyond the file's " + std::to_string(file.size()) + " bytes");
  }
  if (!choice)
    return placed(type, choice_for(0x10), Confidence::Low, std::string(what) + "; no mode of this system has it");
  if (mode_byte >= kVesaModeByteBase)
    return placed(type, *choice, Confidence::Low,
                  std::string(what) + "; holds only the first planar window of a VESA screen");
  return placed(type, *choice, Confidence::High, what);
}

std::optional<Recognition> recognise_img(const RecognitionInput& in, const std::vector<uint8_t>& head) {
  const int type = type_of(formats::FormatId::Img);
  if (head.size() < 16) return std::nullopt;
  const uint16_t version = be16(head, 0), words = be16(head, 2), planes = be16(head, 4), pattern = be16(head, 6);
  const uint16_t width = be16(head, 12), lines = be16(head, 14);
  if (version < 1 || version > 3 || words < 8 || words > 64 || uint64_t(words) * 2 > in.size()) return std::nullopt;
  const std::string says = "GEM IMG bit image, header version " + std::to_string(version) + ", " +
                           std::to_string(width) + " x " + std::to_string(lines);
  if (planes < 1 || planes > 8) return damaged(type, says, "no GEM IMG has " + std::to_string(planes) + " planes");
  if (pattern < 1 || pattern > 8)
    return damaged(type, says, "no GEM IMG has patterns of " + std::to_string(pattern) + " bytes");
  if (width == 0 || lines == 0) return damaged(type, says, "an empty picture");
  if (width > 16384 || lines > 16384) return damaged(type, says, "larger than 16384 x 16384");
  const size_t record = size_t(width + 7) / 8;
  const uint64_t plain_size = 16 + uint64_t(lines) * (record + 2);
  const bool writer_form = words == 8 && planes == 1 && pattern == 2 && (record == 80 || record == 90) &&
                           in.size() == plain_size && head.size() > 17 && head[16] == 0x80 && head[17] == record;
  FormWords what = "GEM IMG bit image, " + std::to_string(width) + " x " + std::to_string(lines) + ", " +
                   (planes == 1 ? std::string("2 colours") : std::to_string(planes) + " planes");
  what += writer_form ? ", uncompressed lines" : ", header version " + std::to_string(version);
  Confidence confidence = writer_form ? Confidence::High : Confidence::Medium;
  if (!writer_form && !bit_string_records(in, uint64_t(words) * 2, lines))
    what += "; compressed records", what.detail("solid and pattern runs, repeated lines");
  // The screens' own lines: a file of bit strings of 80 or 90 bytes is placed at its record length,
  // every other file is decoded from the top left.
  const std::optional<ScreenLines> cga_lines = screen_lines(in, kCgaScreenLines);
  const std::optional<ScreenLines> hercules_lines = screen_lines(in, kHerculesScreenLines);
  const bool cga = width <= 640 && lines <= 200 && (!cga_lines || cga_lines->all(80));
  const bool hercules = width <= 720 && lines <= 348 && (!hercules_lines || hercules_lines->all(90));
  if (!cga && !hercules) {
    const bool larger = width > 720 || lines > 348;
    what += larger ? "; larger than the Hercules screen: no mode shows it whole"
                   : "; lines of " + std::to_string(hercules_lines ? hercules_lines->first : cga_lines->first) +
                         " bytes, which no screen of its size has: no mode shows it whole";
    return placed_nearest(type, choice_for(width <= 640 && lines <= 200 ? 0x06 : 0x07), what);
  }
  if (planes > 1) {
    what += "; a mode shows only its first plane: no mode shows it whole";
    return placed_nearest(type, choice_for(cga ? 0x06 : 0x07), what);
  }
  // The CGA file is the same from all three CGA graphics modes: they store their video bytes.
  if (cga)
    return placed(type, choice_for(0x06), confidence, what,
                  writer_form ? choices({0x04, 0x05}) : std::vector<ModeChoice>{});
  return placed(type, choice_for(0x07), confidence, what);
}

std::optional<Recognition> recognise_pic(const RecognitionInput& in, const std::vector<uint8_t>& head) {
  const int type = type_of(formats::FormatId::Pic);
  if (head.size() < formats::kPicHeaderTemplate.size() || head[0] != formats::kPicIdentifier) return std::nullopt;
  const uint16_t segment = le16(head, 1), offset = le16(head, 3), length = le16(head, 5);
  if ((segment != 0xA000 && segment != 0xB000 && segment != 0xB800) || offset != 0) return std::nullopt;
  const uint64_t size = in.size();
  const bool writer_length = length == 0x4000;
  auto header_at = [&](uint64_t at) {
    const std::vector<uint8_t> h = in.read(at, 1);
    return !h.empty() && h[0] == formats::kPicIdentifier;
  };
  FormWords what = "PIC memory image";
  what.detail("BSAVE") += ", segment " + std::string(segment == 0xA000 ? "A000" : segment == 0xB000 ? "B000" : "B800");
  std::vector<SizedLayout> layouts = bios_layouts(7);
  layouts.push_back({64000 + 7, choices({0x13}), "a 320 x 200 256-colour screen"});
  for (const SizedLayout& layout : layouts) {
    if (layout.size != size) continue;
    const uint64_t stride = size / 4;
    if (layout.four_planes &&
        !(segment == 0xB800 && header_at(stride) && header_at(2 * stride) && header_at(3 * stride)))
      continue;
    SizedLayout chosen = layout;
    if (size == 4000 + 7 && segment == 0xB000) chosen.modes = {hercules_text(), choice_for(0x03)};
    if (size == 4000 + 7) chosen.modes.resize(1);  // the segment tells the card
    return memory_image_answer(type, in, chosen, 7, writer_length ? Confidence::High : Confidence::Medium, what);
  }
  // A BSAVE file from elsewhere: the header's own length says how much follows.
  if (size < 7 + uint64_t(length) || size > 7 + uint64_t(length) + 1)
    return damaged(type, what.brief + " of " + std::to_string(length) + " bytes",
                   "a file of " + std::to_string(size) + " bytes");
  const ModeChoice guess = segment == 0xA000   ? choice_for(0x13)
                           : segment == 0xB000 ? choice_for(0x07)
                           : length >= 8000    ? choice_for(0x04)
                                               : choice_for(0x03);
  return placed(type, guess, Confidence::Low, what + ", " + std::to_string(length) + " bytes of video memory");
}

std::optional<Recognition> recognise_ovi(const RecognitionInput& in, const std::vector<uint8_t>& head) {
  const int type = type_of(formats::FormatId::Ovi);
  const uint64_t size = in.size();
  const std::string what = "OVI memory image, " + size_text(size);
  const std::vector<uint8_t> palette(head.begin(), head.begin() + std::ptrdiff_t(std::min<size_t>(head.size(), 768)));
  if (size == formats::kOviPaletteSize && dac_levels(palette))
    return placed(type, choice_for(0x102), Confidence::Low,
                  FormWords(what + ", a DAC palette alone").detail("a 16-colour VESA screen"), choices({0x104, 0x106}));
  if (size == formats::kOviPaletteSize + 64000 && dac_levels(palette))
    return placed(type, choice_for(0x13), Confidence::Medium, what + ", palette and a 320 x 200 256-colour screen");
  if (std::optional<SizedLayout> vesa = vesa_layout(size); vesa && dac_levels(palette))
    return placed(type, vesa->modes.front(), Confidence::Medium, what + ", " + vesa->form);
  for (const SizedLayout& layout : bios_layouts(0)) {
    if (layout.size == size && looks_like_a_screen(in))
      return memory_image_answer(type, in, layout, 0, Confidence::Low, what);
  }
  return std::nullopt;
}

}  // namespace host::recognition_detail
