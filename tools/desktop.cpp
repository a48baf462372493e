// mavrok-desktop TEMPLATES OUT: the desktop files made from the format table. Each file NAME.in
// of TEMPLATES (mavrok.xml.in, mavrok.desktop.in, mavrok.thumbnailer.in) becomes OUT/NAME with
//   @MIME_ENTRIES@  the <mime-type> elements of the MIME package, a format each, then DCX (whose
//                   PCX pages the host tools take one by one)
//   @MIME_TYPES@    every MIME type and alias, each followed by ';'
//   @FORMAT_TAGS@   the formats' tags, each followed by ';'
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "formats/dcx.h"
#include "formats/format_table.h"

namespace {

namespace fs = std::filesystem;
using formats::FormatRow;
using formats::MimeMatch;

// Works in one pass over the input, so the ampersand of an entity it has just written is not
// escaped again. The apostrophe passes unchanged: values must stand in double quotes, as
// attribute() puts them.
std::string escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// Begins with its own space, so that calls can be chained straight after an element's name. Only
// the value is escaped; the name must already be a valid XML name.
std::string attribute(std::string_view name, std::string_view value) {
  std::string text(" ");
  return text.append(name).append("=\"").append(escaped(value)).append("\"");
}

// Writes an element for each value of a match and repeats the nested matches in full under each:
// two values over one nested match with three values give 2 + 2 * 3 = 8 elements. Siblings are
// alternatives, while a nested match must hold together with its parent.
void put_matches(std::string& xml, std::span<const MimeMatch> matches, int depth) {
  const std::string indent(size_t(2 * depth), ' ');
  for (const MimeMatch& match : matches) {
    for (std::string_view value : match.values) {
      xml += indent + "<match" + attribute("type", match.type) + attribute("value", value) +
             attribute("offset", std::to_string(match.offset));
      if (match.within.empty()) {
        xml += "/>\n";
        continue;
      }
      xml += ">\n";
      put_matches(xml, match.within, depth + 1);
      xml += indent + "</match>\n";
    }
  }
}

// The formats' entries, then the container's.
std::vector<const formats::MimeEntry*> entries() {
  std::vector<const formats::MimeEntry*> all;
  for (const FormatRow& format : formats::format_table()) all.push_back(&format.mime);
  all.push_back(&formats::kDcxMime);
  return all;
}

std::string mime_entries() {
  std::string xml;
  for (const formats::MimeEntry* entry : entries()) {
    const formats::MimeEntry& mime = *entry;
    xml += "  <mime-type" + attribute("type", mime.type) + ">\n";
    xml += "    <comment>" + escaped(mime.comment) + "</comment>\n";
    for (std::string_view alias : mime.aliases) xml += "    <alias" + attribute("type", alias) + "/>\n";
    for (const formats::MimeGlob& glob : mime.globs) {
      xml += "    <glob" + attribute("pattern", glob.pattern);
      // A weight of 0 stands for none given: the attribute is left out and the MIME database's
      // default applies.
      if (glob.weight != 0) xml += attribute("weight", std::to_string(glob.weight));
      xml += "/>\n";
    }
    if (!mime.magic.empty()) {
      xml += "    <magic" + attribute("priority", std::to_string(mime.magic_priority)) + ">\n";
      // Depth 3 is six spaces, one step inside the magic element's four.
      put_matches(xml, mime.magic, 3);
      xml += "    </magic>\n";
    }
    xml += "  </mime-type>\n";
  }
  return xml;
}

std::string mime_types() {
  std::string list;
  for (const formats::MimeEntry* mime : entries()) {
    list += std::string(mime->type) + ";";
    for (std::string_view alias : mime->aliases) list += std::string(alias) + ";";
  }
  return list;
}

// Goes over the format table alone, not entries(), so the container has no tag in this list.
std::string format_tags() {
  std::string list;
  for (const FormatRow& format : formats::format_table()) list += std::string(format.tag) + ";";
  return list;
}

// The search goes on behind the inserted text, so a mark inside the replacement is left alone and
// the loop ends. The mark must not be empty, as an empty one would be found again without end.
void replace_all(std::string& text, std::string_view mark, const std::string& by) {
  for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + by.size()))
    text.replace(at, mark.size(), by);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: mavrok-desktop TEMPLATES OUT\n";
    return 2;
  }
  const fs::path templates = argv[1], out = argv[2];
  std::error_code ec;
  fs::create_directories(out, ec);
  int made = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(templates, ec)) {
    if (entry.path().extension() != ".in") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The mark is taken together with its line end because mime_entries() ends in a newline
    // itself; otherwise an empty line would stay behind.
    replace_all(text, "@MIME_ENTRIES@\n", mime_entries());
    replace_all(text, "@MIME_TYPES@", mime_types());
    replace_all(text, "@FORMAT_TAGS@", format_tags());
    // stem() drops just the last extension: mavrok.xml.in becomes mavrok.xml.
    const fs::path target = out / entry.path().stem();
    std::ofstream file(target, std::ios::binary);
    // The flush brings a write error, such as a full disk, to light here; in the stream's
    // destructor it would go unnoticed.
    if (!(file << text) || !file.flush()) {
      std::cerr << "mavrok-desktop: cannot write " << target << "\n";
      return 1;
    }
    ++made;
  }
  // Opening the template directory has reset ec, so an error from create_directories does not
  // arrive here; it shows when a target cannot be written.
  if (ec || made == 0) {
    std::cerr << "mavrok-desktop: no templates in " << templates << "\n";
    return 1;
  }
  return 0;
}
