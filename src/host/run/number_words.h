#pragma once
#include <string>
#include <string_view>
#include <vector>

// The DOS words that must be numbers: the picture type, the display time and the target type,
// and the mode unless it asks for Hercules graphics. The DOS program reads a word such as "ogf"
// as 0 and goes on; the host stops such a run before it starts.
namespace host {

// An optional sign, digits and at most one decimal point, and nothing else.
bool is_number_word(std::string_view word);

// The line that names the first word that is no number and what was probably meant
// ("'ogf' is no picture type: 6 is OGF"), or "" when every word is one.
std::string number_words_refusal(const std::vector<std::string>& words);

}  // namespace host
