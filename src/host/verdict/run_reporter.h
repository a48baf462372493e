#pragma once
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "frontend/run_report.h"
#include "host/common/display_host.h"
#include "host/png/file_printer.h"
#include "host/common/messages.h"

// The host's side of a run: what each step of the DOS program meant, told on standard error in
// the user's words and, for the keys P and C, on the display.
namespace host {

class RunReporter final : public frontend::RunReport {
 public:
  RunReporter(Messages& messages, platform::Profile profile, std::filesystem::path dos_root)
      : messages_(messages), profile_(profile), root_(std::move(dos_root)) {}
  void set_display(Display* display) { display_ = display; }
  void set_printer(const FilePrinter* printer) { printer_ = printer; }

  void mode_selected(platform::Machine& pc, std::string_view mode_word) override;
  void files_found(platform::Machine& pc, std::string_view pattern, int count) override;
  void passed_over(platform::Machine& pc, const frontend::PictureStep& step) override;
  void unknown_type(platform::Machine& pc, const frontend::PictureStep& step) override;
  void picture_read(platform::Machine& pc, const frontend::PictureStep& step, bool answer) override;
  void saving(platform::Machine& pc, const frontend::PictureStep& step) override;
  void saved(platform::Machine& pc, const frontend::PictureStep& step, bool answer) override;
  void not_converted(platform::Machine& pc, std::string_view target_word) override;
  void printed(platform::Machine& pc) override;
  void run_time_error(platform::Machine& pc, std::string_view line) override;
  std::string written_name(platform::Machine& pc, const frontend::PictureStep& step) override;

 private:
  struct FileState {
    bool exists = false;
    uintmax_t size = 0;
    std::filesystem::file_time_type modified{};
    ino_t inode = 0;
    bool operator==(const FileState&) const = default;
  };

  // The host file a DOS path leads to, the name as DOS would create it when there is none yet;
  // asked of the PC's DOS, whose name tables follow its own saves without reading the
  // directory again.
  std::filesystem::path host_file(platform::Machine& pc, std::string_view dos_path) const;
  // The picture's name in messages and titles: its host file's own.
  std::string host_name(platform::Machine& pc, const frontend::PictureStep& step) const;
  FileState state_of(const std::filesystem::path& file) const;
  std::string refusal(const frontend::PictureStep& step, const std::filesystem::path& file) const;
  void note(const std::string& text);

  Messages& messages_;
  platform::Profile profile_;
  std::filesystem::path root_;
  Display* display_ = nullptr;
  const FilePrinter* printer_ = nullptr;
  std::optional<std::string> mode_;  // the screen's mode word, when it is one the adapter has
  std::string shown_;                // the picture the title names
  FileState before_save_;
  std::set<std::string> told_;  // the pictures' lines already written
};

}  // namespace host
