#pragma once
#include <optional>
#include <string>
#include <vector>

// A DCX file (a container of PCX pages) as the host tools take it: each page a file of its own.
namespace host {

struct FilePage {
  int number = 0;            // from 1
  std::string name;          // "PATH#N", as the tools name the page
  std::vector<uint8_t> bytes;  // the page's PCX file; empty when it cannot be taken
  std::string problem;       // why not ("" when it can)
};

// The pages of a DCX file; nullopt for a file that is no DCX, or one whose table cannot be read
// (which the recogniser then describes).
std::optional<std::vector<FilePage>> file_pages(const std::string& file);

}  // namespace host
