#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/format_table.h"
#include "host/recognition/recognition.h"

// What the format recognisers share (recognition*.cpp only).
namespace host::recognition_detail {

// A mode word and the adapter that has the mode.
struct ModeChoice {
  std::string word;
  platform::Profile adapter = platform::Profile::Svga;
};
// A BIOS or VESA graphics or text mode on the default adapter; 7 is Hercules graphics.
ModeChoice choice_for(uint16_t mode);
// Mode 7 as text, on the Hercules card (its BIOS mode 7 is monochrome text).
ModeChoice hercules_text();

// "mode 0x13, 320 x 200, 256 colours"; Hercules graphics and text modes by their own words.
std::string describe_mode(const std::string& word);

// The picture type number of a row of the format table.
inline int type_of(formats::FormatId id) { return formats::format_row(id).type; }

// A picture's form in words, with its details and without them: the description carries the
// details (in brackets), the messages that name the form leave them out.
struct FormWords {
  std::string full, brief;

  FormWords() = default;
  FormWords(std::string words) : full(words), brief(std::move(words)) {}  // words without details
  FormWords(const char* words) : FormWords(std::string(words)) {}
  FormWords& operator+=(std::string_view words) {
    full += words;
    brief += words;
    return *this;
  }
  FormWords& detail(std::string_view words) {
    full.append(" (").append(words).append(")");
    return *this;
  }
  friend FormWords operator+(FormWords form, std::string_view words) { return form += words; }
};

// A recognition of `type` shown in `chosen`; `equal` are the other modes that fit as well.
Recognition placed(int type, const ModeChoice& chosen, Confidence confidence, FormWords form,
                   std::vector<ModeChoice> equal = {});

// A recognition of `type` that no mode shows whole: `nearest` is the mode that shows most of it,
// and showing_whole stays empty.
Recognition placed_nearest(int type, const ModeChoice& nearest, FormWords form);
// The header of the format of `type` in a form no reader takes: not placed, and damaged. The
// description is what the header says, what is wrong with it (when `wrong` is not empty, after
// "but"), and "damaged".
Recognition damaged(int type, std::string says, std::string_view wrong = {});

inline uint16_t le16(const std::vector<uint8_t>& b, size_t at) {
  return at + 1 < b.size() ? uint16_t(b[at] | (b[at + 1] << 8)) : 0;
}
inline uint16_t be16(const std::vector<uint8_t>& b, size_t at) {
  return at + 1 < b.size() ? uint16_t((b[at] << 8) | b[at + 1]) : 0;
}

// One recogniser per format: an answer when the bytes are that format, else nullopt.
std::optional<Recognition> recognise_pcx(const RecognitionInput& in, const std::vector<uint8_t>& head);
std::optional<Recognition> recognise_ogf(const RecognitionInput& in, const std::vector<uint8_t>& head);
std::optional<Recognition> recognise_gx(const RecognitionInput& in, const std::vector<uint8_t>& head);
std::optional<Recognition> recognise_img(const RecognitionInput& in, const std::vector<uint8_t>& head);
std::optional<Recognition> recognise_pic(const RecognitionInput& in, const std::vector<uint8_t>& head);
// OVI has no header: the file size and, where the layout has one, a palette block of DAC levels.
std::optional<Recognition> recognise_ovi(const RecognitionInput& in, const std::vector<uint8_t>& head);

// Which of the four-plane EGA modes a plane image of 28,000 bytes a plane was saved in: 0x0D and
// 0x0E show only the first 8000 and 16,000 bytes of each plane, and a mode set clears the rest;
// mode 0x0F shows planes 0 and 2 alone. nullopt: the contents do not tell (all of 0x0D to 0x10 fit).
std::optional<uint16_t> ega_mode_of_planes(const RecognitionInput& in, uint64_t first_plane, uint64_t plane_stride);

}  // namespace host::recognition_detail
