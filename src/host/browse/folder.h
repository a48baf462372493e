#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// The files the browser goes through: a folder's, or those named, in name order.
namespace host::browse {

struct Entry {
  std::filesystem::path path;
  bool named = false;  // named on the command line (or dropped), not only found in a folder
  int page = 0;        // of a DCX file, from 1; 0: the file is one picture
};

// The entry's name as text (escaped): the file's own name, with "#N" for a DCX file's page.
std::string entry_name(const Entry& entry);

struct Listing {
  std::vector<Entry> entries;
  size_t start = 0;
  // Words that name nothing to show: the word and why.
  std::vector<std::pair<std::string, std::string>> problems;
};

// The order of names as a file manager shows them: letters without regard to case, a run of
// digits by its value (PIC2 before PIC10); names that still compare equal by their bytes.
bool name_order(std::string_view a, std::string_view b);

// The plain files of a folder (hidden ones left out), in name order.
std::vector<Entry> folder_entries(const std::filesystem::path& folder);

// One file: the files of its folder, starting at it. One folder: its files. Several words: each
// file as it is given and each folder's files, in that order. A DCX file stands for its pages.
Listing list_for_viewing(const std::vector<std::string>& words);

}  // namespace host::browse
