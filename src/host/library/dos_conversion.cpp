/*
 * Converts a picture by running the program in batch on a PC made for the call, with a scratch
 * directory as its DOS root. convert guards convert_bytes, which settles type, mode and adapter,
 * writes the bytes to a file, finds its DOS name and hands the words to run_program. During the
 * run ConversionReport notes the file a save produced, going by the messages kept in `said`; these
 * later give the error or the warning too. The result is read back while the scratch directory is
 * still in scope.
 */
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "frontend/mavrok.h"
#include "host/common/scratch_directory.h"
#include "host/common/whole_file.h"
#include "host/library/convert.h"
#include "host/library/make_image.h"
#include "host/recognition/recognition.h"
#include "host/verdict/run_reporter.h"
#include "platform/dos/dos.h"
#include "platform/dos/names.h"
#include "platform/machine.h"

namespace mavrok {

namespace fs = std::filesystem;

namespace {

// The run's report as the command line gives it, noting beside it the file a save wrote: the
// host file DOS saved it as, found while the PC's DOS still knows its names.
class ConversionReport final : public frontend::RunReport {
 public:
  // Both are held by reference and must outlive the report. `said` must be the vector the
  // reporter's messages are kept in, or no save would be noticed.
  ConversionReport(host::RunReporter& reporter, const std::vector<host::Said>& said) : reporter_(reporter), said_(said) {}

  void mode_selected(platform::Machine& pc, std::string_view word) override { reporter_.mode_selected(pc, word); }
  void files_found(platform::Machine& pc, std::string_view pattern, int count) override {
    reporter_.files_found(pc, pattern, count);
  }
  void passed_over(platform::Machine& pc, const frontend::PictureStep& step) override { reporter_.passed_over(pc, step); }
  void unknown_type(platform::Machine& pc, const frontend::PictureStep& step) override { reporter_.unknown_type(pc, step); }
  void picture_read(platform::Machine& pc, const frontend::PictureStep& step, bool answer) override {
    reporter_.picture_read(pc, step, answer);
  }
  void saving(platform::Machine& pc, const frontend::PictureStep& step) override { reporter_.saving(pc, step); }
  void saved(platform::Machine& pc, const frontend::PictureStep& step, bool answer) override {
    // The reporter speaks first, and the entries it adds tell whether the save worked: with 3
    // entries before and a Done added at index 3, the loop starts at 3 and notes the file. An
    // earlier Done cannot count for this save.
    const size_t before = said_.size();
    reporter_.saved(pc, step, answer);
    for (size_t i = before; i < said_.size(); ++i)
      if (said_[i].kind == host::Said::Kind::Done) written_ = {step.name, host_file(pc, step.path)};
  }
  void not_converted(platform::Machine& pc, std::string_view word) override { reporter_.not_converted(pc, word); }
  void printing(platform::Machine& pc) override { reporter_.printing(pc); }
  void printed(platform::Machine& pc) override { reporter_.printed(pc); }
  void run_time_error(platform::Machine& pc, std::string_view line) override { reporter_.run_time_error(pc, line); }

  struct Written {
    std::string dos_name;
    // Empty when the DOS path led to no host file; convert_bytes then says it cannot read the
    // result back.
    std::optional<fs::path> file;
  };
  const std::optional<Written>& written() const { return written_; }

 private:
  // Resolves the DOS path to a host directory and a last name, then looks that name up among the
  // directory's entries to get the host's spelling.
  static std::optional<fs::path> host_file(platform::Machine& pc, std::string_view dos_path) {
    platform::dos::HostDirectories& directories = pc.dos().directories();
    const platform::dos::ResolvedPath resolved = directories.resolve(dos_path);
    if (resolved.error != 0) return std::nullopt;
    const platform::dos::NamedEntry* entry = directories.find(resolved.directory, resolved.last);
    if (!entry) return std::nullopt;
    return resolved.directory / entry->host_name;
  }

  host::RunReporter& reporter_;
  const std::vector<host::Said>& said_;
  std::optional<Written> written_;
};

// The DOS name the PC's DOS gives the host file.
std::string dos_name_of(const fs::path& directory, const std::string& host_name) {
  // Lists the directory itself, so the file must be written before this is called. The name is of
  // use because the PC gets the same directory as its DOS root; "" means that no entry matched.
  platform::dos::HostDirectories directories(directory);
  if (const std::vector<platform::dos::NamedEntry>* entries = directories.entries(directory)) {
    for (const platform::dos::NamedEntry& e : *entries)
      if (e.host_name == host_name) return e.dos_name.to_string();
  }
  return "";
}

// What the reader said of a picture it showed only in part.
std::string warnings_of(const std::vector<host::Said>& said) {
  std::string text;
  for (const host::Said& s : said)
    if (s.kind == host::Said::Kind::Warning || s.kind == host::Said::Kind::Failure) text += (text.empty() ? "" : "; ") + s.text;
  return text;
}

Result<Made> convert_bytes(std::span<const uint8_t> bytes, const ConvertOptions& options) {
  int type = options.type.value_or(0);
  std::string mode = options.mode.value_or("");
  platform::Profile profile = detail::profile_of(options.adapter.value_or(Adapter::Svga));
  if (!options.type || !options.mode || !options.adapter) {
    const host::Recognition r = host::recognise(bytes);
    // Type and mode together are enough for a file that is not recognised; the adapter then stays
    // Svga unless one was given.
    if (!r.placed() && (!options.type || !options.mode))
      return Error{Error::Kind::NotAPicture, "none of the picture formats: " + r.description + "; give --type and --mode"};
    if (r.placed()) {
      // *r.type is read even when the options give a type, so placed() has to imply that a type is
      // there.
      type = options.type.value_or(*r.type), mode = options.mode.value_or(r.mode);
      if (!options.adapter) profile = r.adapter;
    }
  }
  const host::ScratchDirectory dir("mavrok-convert");
  if (dir.path().empty()) return Error{Error::Kind::Failed, "no scratch directory can be made here (TMPDIR)"};
  const std::string entry = detail::entry_name(options.name);
  if (!host::write_whole_file(dir.path() / entry, bytes)) return Error{Error::Kind::Failed, "cannot write " + entry};
  const std::string dos_name = dos_name_of(dir.path(), entry);
  if (dos_name.empty()) return Error{Error::Kind::Refused, "DOS cannot see a file of the name " + entry};

  platform::MachineOptions machine_options = platform::Machine::options_for(profile);
  machine_options.dos_root = dir.path();
  platform::Machine pc(machine_options);
  frontend::TextOut collected;
  std::vector<host::Said> said;
  host::Messages messages(collected, false);
  messages.keep_in(&said);
  host::RunReporter reporter(messages, profile, dir.path());
  ConversionReport report(reporter, said);
  frontend::RunOptions run;
  run.console = &collected;
  run.errors = &collected;
  run.batch = true;
  run.report = &report;
  frontend::run_program(pc, {dos_name, std::to_string(type), mode, "0", std::to_string(options.target)}, run);

  // Not written: the reader's failure and the conversion's, as the command line says them.
  if (!report.written()) {
    // Warnings are left out, as they do not explain why nothing was written; with no other message
    // kept, all the text of the run serves as the reason.
    std::string why;
    for (const host::Said& s : said)
      if (s.kind != host::Said::Kind::Warning) why += (why.empty() ? "" : "; ") + s.text;
    return Error{Error::Kind::Failed, why.empty() ? collected.text() : why};
  }
  const std::optional<std::vector<uint8_t>> written =
      report.written()->file ? host::read_file(*report.written()->file) : std::nullopt;
  if (!written) return Error{Error::Kind::Failed, "cannot read back " + report.written()->dos_name};
  // A failure said in a run that still saved a file reaches the caller here, as part of the
  // warning.
  return Made{*written, report.written()->dos_name, warnings_of(said)};
}

}  // namespace

Result<Made> convert(std::span<const uint8_t> bytes, const ConvertOptions& options) {
  try {
    return convert_bytes(bytes, options);
  } catch (const std::exception& e) { return detail::internal_error(e.what()); }
}

}  // namespace mavrok
