#include "host/cli/identify.h"

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "host/cli/file_pages.h"
#include "host/common/shown_name.h"
#include "host/common/whole_file.h"
#include "mavrok/mavrok.hpp"

namespace host {

namespace {

// What a file that is no picture is, or why it could not be read.
std::string not_placed_text(const mavrok::Recognition& r) {
  if (r.unreadable || r.damaged) return r.description;
  return "none of the picture formats (" + r.description + ")";
}

std::string line_of(const std::string& file, const mavrok::Recognition& r) {
  const std::string path = shown_name(file);
  if (!r.placed) return path + "\t-\t-\t-\t" + r.description + '\n';
  return path + '\t' + std::to_string(r.type) + '\t' + r.mode + '\t' + std::string(mavrok::adapter_name(r.adapter)) +
         '\t' + r.description + '\n';
}

std::string hex_of(std::string_view bytes) {
  constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (char c : bytes) hex.append({kHex[uint8_t(c) >> 4], kHex[uint8_t(c) & 15]});
  return hex;
}

// The fields in the order of the text line. A path that is not UTF-8 cannot be a JSON string as
// it is: its bytes that are not become U+FFFD, and path_hex holds them all.
nlohmann::ordered_json object_of(const std::string& file, const mavrok::Recognition& r) {
  nlohmann::ordered_json o;
  o["path"] = file;
  if (!is_utf8(file)) o["path_hex"] = hex_of(file);
  o["type"] = r.placed ? nlohmann::ordered_json(r.type) : nullptr;
  o["mode"] = r.placed ? nlohmann::ordered_json(r.mode) : nullptr;
  o["adapter"] = r.placed ? nlohmann::ordered_json(mavrok::adapter_name(r.adapter)) : nullptr;
  o["description"] = r.description;
  o["confidence"] = mavrok::confidence_name(r.confidence);
  o["placed"] = r.placed;
  return o;
}

// A file, or a DCX file's pages each as a file of its own (PATH#N).
// Standard input, for the file "-": read once, so that a second "-" names a file of that name.
mavrok::Recognition recognition_of_input() {
  const std::optional<std::vector<uint8_t>> bytes = read_standard_input();
  if (bytes) return mavrok::recognise(*bytes);
  mavrok::Recognition r;
  r.unreadable = true;
  r.description = std::string("cannot read standard input: ") + std::strerror(errno);
  return r;
}

std::vector<std::pair<std::string, mavrok::Recognition>> recognitions_of(const std::string& file, bool* input_read) {
  if (file == "-" && !*input_read) {
    *input_read = true;
    return {{file, recognition_of_input()}};
  }
  const std::optional<std::vector<FilePage>> pages = file_pages(file);
  if (!pages) return {{file, mavrok::recognise_file(file)}};
  std::vector<std::pair<std::string, mavrok::Recognition>> all;
  for (const FilePage& page : *pages) {
    mavrok::Recognition r;
    if (page.problem.empty()) {
      r = mavrok::recognise(page.bytes);
    } else {
      r.description = page.problem;
      r.damaged = true;
    }
    all.emplace_back(page.name, std::move(r));
  }
  return all;
}

}  // namespace

int identify(const Options& options, Messages& messages) {
  frontend::TextOut& out = frontend::TextOut::standard_output();
  nlohmann::ordered_json files = nlohmann::ordered_json::array();
  bool input_read = false;
  for (const std::string& given : options.words) {
    for (const auto& [file, r] : recognitions_of(given, &input_read)) {
      if (options.json) {
        files.push_back(object_of(file, r));
      } else {
        out << line_of(file, r);
      }
      if (!r.placed) messages.failure(file, not_placed_text(r));
    }
  }
  // In ASCII: every other character, the controls among them, as a \u escape.
  if (options.json) out << files.dump(2, ' ', true, nlohmann::ordered_json::error_handler_t::replace) + '\n';
  return messages.exit_code();
}

}  // namespace host
