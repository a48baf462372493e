#pragma once
#include <filesystem>
#include <string>

#include "platform/printer.h"

namespace host {

// The modelled PC's printer: each page a PNG file in a directory (DOS's current one), under the
// first free name of PRINT001.PNG to PRINT999.PNG. A name is free when no file has it in any case.
class FilePrinter final : public platform::Printer {
 public:
  explicit FilePrinter(std::filesystem::path directory) : directory_(std::move(directory)) {}
  bool print(const platform::Frame& page) override;
  // The name of the page printed last; empty when the last print failed.
  const std::string& last_page() const { return last_page_; }

 private:
  std::filesystem::path directory_;
  std::string last_page_;
};

}  // namespace host
