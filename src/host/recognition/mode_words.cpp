/*
 * Puts the modes of an adapter into words and checks mode words against them. The numbers below
 * 256 come from the BIOS mode table, while the VESA range and Hercules graphics hang on the
 * adapter row. The list as text, the list of words and the check of a single word each combine
 * these sources on their own, so a change to one has to be made in all three.
 */
#include "host/recognition/mode_words.h"

#include <vector>

#include "frontend/mode_word.h"
#include "host/recognition/recognition.h"
#include "host/recognition/recognition_detail.h"
#include "platform/adapter_table.h"
#include "platform/bios/bios_data.h"
#include "platform/bios/bios_modes.h"

namespace host {

namespace {

constexpr uint16_t kFirstVesaWord = 256, kLastVesaWord = 262;  // the VESA modes the program sets

std::vector<uint16_t> bios_mode_numbers(platform::Profile profile) {
  std::vector<uint16_t> numbers;
  for (const platform::BiosMode& mode : platform::bios_modes(profile)) {
    // VESA entries are left out here because the callers add that range themselves.
    if (mode.number < kFirstVesaWord) numbers.push_back(mode.number);
  }
  return numbers;
}

// "0-7, 13-19" of 0, 1, ... 7, 13, ... 19.
std::string runs(const std::vector<uint16_t>& numbers) {
  // Only neighbours that rise by one are joined, so the numbers should come in ascending order: 4,
  // 6, 5 stays "4, 6, 5".
  std::string text;
  for (size_t i = 0; i < numbers.size();) {
    size_t j = i;
    while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1) ++j;
    text += (text.empty() ? "" : ", ") + std::to_string(numbers[i]);
    // Two neighbours are written out, three or more become a range: "4, 5" but "4-6".
    if (j > i) text += (j == i + 1 ? ", " : "-") + std::to_string(numbers[j]);
    i = j + 1;
  }
  return text;
}

}  // namespace

bool is_hercules_graphics_word(std::string_view word) { return frontend::asks_for_hercules_graphics(word); }

std::string adapter_modes(platform::Profile profile) {
  std::string text = runs(bios_mode_numbers(profile));
  const platform::AdapterRow& adapter = platform::adapter_row(profile);
  if (adapter.has_vesa()) {
    return text + " and VESA " + std::to_string(kFirstVesaWord) + "-" + std::to_string(kLastVesaWord);
  }
  if (adapter.hercules_graphics) return text + " (text) and HG (graphics)";
  // The last comma becomes "and"; a single entry has none and stays as it is.
  const size_t last = text.rfind(", ");
  return last == std::string::npos ? text : text.replace(last, 2, " and ");
}

std::vector<std::string> adapter_mode_words(platform::Profile profile) {
  std::vector<std::string> words;
  for (const uint16_t n : bios_mode_numbers(profile)) words.push_back(std::to_string(n));
  const platform::AdapterRow& adapter = platform::adapter_row(profile);
  if (adapter.has_vesa())
    for (int n = kFirstVesaWord; n <= kLastVesaWord; ++n) words.push_back(std::to_string(n));
  if (adapter.hercules_graphics) words.push_back("HG");
  return words;
}

std::string mode_list(const std::vector<std::string>& words) {
  std::vector<uint16_t> numbers;
  std::vector<std::string> others;
  for (const std::string& word : words) {
    // "HG" is kept from mode_number, which would give 7 and fold it into the numbers as if it were
    // text mode 7.
    const std::optional<uint16_t> n = word == "HG" ? std::nullopt : mode_number(word);
    if (n) {
      numbers.push_back(*n);
    } else {
      others.push_back(word);
    }
  }
  std::string text = runs(numbers);
  for (const std::string& word : others) text += (text.empty() ? "" : ", ") + word;
  const size_t last = text.rfind(", ");
  return last == std::string::npos ? text : text.replace(last, 2, " and ");
}

bool adapter_has_mode(platform::Profile profile, std::string_view word) {
  const platform::AdapterRow& adapter = platform::adapter_row(profile);
  // Tested before the number, since mode_number turns such a word into 7, which would then be
  // looked up as a BIOS mode.
  if (is_hercules_graphics_word(word)) return adapter.hercules_graphics;
  const std::optional<uint16_t> n = mode_number(word);
  if (!n) return false;
  if (*n >= kFirstVesaWord) return adapter.has_vesa() && *n <= kLastVesaWord;
  return platform::find_bios_mode(profile, *n) != nullptr;
}

std::optional<std::string> current_mode_word(platform::Machine& pc, bool hercules_graphics) {
  namespace bd = platform::bios_data;
  const uint8_t mode = pc.memory().read8(bd::kSegment, bd::kVideoMode);
  if (hercules_graphics) return "HG";
  if (platform::adapter_row(pc.profile()).has_vesa()) {
    // VESA numbers start at 256 and do not fit the byte, so the byte is mapped back to one. A byte
    // that stands for none is taken as a BIOS mode below.
    if (const std::optional<uint16_t> vesa = platform::vesa_mode_of_byte(mode)) return std::to_string(*vesa);
  }
  if (mode > 0x13) return std::nullopt;
  return std::to_string(mode);
}

std::string mode_text(const std::string& word) {
  std::string described = recognition_detail::describe_mode(word);
  if (word == "HG") return "HG (" + described + ")";
  // describe_mode begins with the number in hex, "mode 0x13, ..."; the text after the first comma
  // is kept and the decimal word put before it. A description without a comma gets no brackets.
  const size_t comma = described.find(", ");
  return "mode " + word + (comma == std::string::npos ? "" : " (" + described.substr(comma + 2) + ")");
}

}  // namespace host
