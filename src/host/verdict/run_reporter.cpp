/*
 * Turns the steps of a run into messages for the user and short notes on the display, if there is
 * one. The methods share state, so their order matters: mode_selected records the mode that
 * picture_read and refusal judge by, and picture_read records the name under which conversions and
 * prints are reported. saving must come before the writer runs and saved after it, because the
 * outcome is found by comparing the target file before and after. Host files are looked up through
 * the machine's own DOS directories.
 */
#include "host/verdict/run_reporter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "formats/format_table.h"
#include "host/common/format_words.h"
#include "host/common/shown_name.h"
#include "host/recognition/mode_words.h"
#include "host/verdict/picture_verdict.h"
#include "host/verdict/save_probe.h"
#include "platform/adapter_table.h"
#include "platform/dos/dos.h"
#include "platform/dos/names.h"

namespace host {

namespace {

namespace fs = std::filesystem;

bool has_wildcards(std::string_view pattern) { return pattern.find_first_of("*?") != std::string_view::npos; }

// The cast is needed: toupper is undefined for a negative char, which a byte above 0x7F can be.
std::string capitals(std::string text) {
  for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// "permission denied" of EACCES.
std::string system_reason(int error) {
  // The first letter is lowered because the text follows a colon within a sentence.
  std::string text = std::strerror(error);
  if (!text.empty()) text[0] = char(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

// Why a file that a search listed cannot be opened for reading.
std::string open_failure(const fs::path& file) {
  // Opens the file once more only to learn the reason from errno.
  const int fd = ::open(file.c_str(), O_RDONLY);
  if (fd < 0) return "cannot be read: " + system_reason(errno);
  ::close(fd);
  // The open succeeds this time, so the host gives no reason to pass on.
  return "cannot be opened";
}

}  // namespace

// Gives a path for a file that exists and also for one still to be written, so it can be asked
// before and after a save.
fs::path RunReporter::host_file(platform::Machine& pc, std::string_view dos_path) const {
  platform::dos::HostDirectories& directories = pc.dos().directories();
  const platform::dos::ResolvedPath resolved = directories.resolve(dos_path);
  // A path that DOS cannot resolve is hung under the root as it was typed, so that a message still
  // has something to name.
  if (resolved.error != 0) return root_ / std::string(dos_path);
  // An existing entry goes by its name on the host, which may differ from the DOS name, in its
  // case for example.
  if (const platform::dos::NamedEntry* entry = directories.find(resolved.directory, resolved.last)) {
    return resolved.directory / entry->host_name;
  }
  // For a file not there yet: the name the directories would give a new file, else the DOS name in
  // capitals.
  return resolved.directory /
         directories.new_host_name(resolved.directory, resolved.last).value_or(capitals(resolved.last));
}

std::string RunReporter::host_name(platform::Machine& pc, const frontend::PictureStep& step) const {
  return host_file(pc, step.path).filename().string();
}

// A file that cannot be examined gives the default state. The inode is kept beside size and time
// because a new file put in the old one's place can match it in both.
RunReporter::FileState RunReporter::state_of(const fs::path& file) const {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return {};
  std::error_code ec;
  return {true, uintmax_t(st.st_size), fs::last_write_time(file, ec), st.st_ino};
}

void RunReporter::note(const std::string& text) {
  if (display_) display_->note(text);
}

void RunReporter::mode_selected(platform::Machine& pc, std::string_view mode_word) {
  const bool hercules_graphics =
      platform::adapter_row(profile_).hercules_graphics && is_hercules_graphics_word(mode_word);
  // Asks the machine which mode it is really in instead of trusting the word, and does so before
  // the early return, so that mode_ is also right when the adapter lacks the mode asked for.
  mode_ = current_mode_word(pc, hercules_graphics);
  if (adapter_has_mode(profile_, mode_word)) return;
  std::string text = "the " + std::string(platform::profile_name(profile_)) + " adapter has no such mode (it has " +
                     adapter_modes(profile_) + ")";
  if (mode_) text += "; the screen is in " + mode_text(*mode_);
  messages_.warning("mode " + std::string(mode_word), text);
}

void RunReporter::files_found(platform::Machine& pc, std::string_view pattern, int count) {
  if (count > 0) return;
  // A pattern with wildcards names no single file, so the directory test below would make no sense
  // for it.
  if (has_wildcards(pattern)) {
    messages_.failure(pattern, "no file matches");
    return;
  }
  std::error_code ec;
  // With ec an error counts as "no directory" instead of throwing, and the message becomes "not
  // found".
  if (fs::is_directory(host_file(pc, pattern), ec)) {
    messages_.failure(pattern, "not shown: a directory, not a picture file");
  } else {
    messages_.failure(pattern, "not found");
  }
}

void RunReporter::passed_over(platform::Machine& pc, const frontend::PictureStep& step) {
  messages_.failure(host_name(pc, step), "not shown: " + open_failure(host_file(pc, step.path)));
}

// Quotes the word as it was typed, as there is no format to name. This method only reports the end
// of the run; it does not bring it about.
void RunReporter::unknown_type(platform::Machine& pc, const frontend::PictureStep& step) {
  messages_.failure(host_name(pc, step), "not shown: picture type " + step.type_word + " names no format (" + types_and_tags() +
                                   "); the run ends here");
}

void RunReporter::picture_read(platform::Machine& pc, const frontend::PictureStep& step, bool answer) {
  // Set even when the reader refused the file, since later messages about converting and printing
  // start with this name.
  shown_ = host_name(pc, step);
  if (answer && display_) display_->picture_shown(pc, shown_, step.name);
  std::optional<formats::LinesDecoded> lines;
  const formats::FormatRow* format = formats::format_of_type(step.type);
  // The machine is asked for its count only for formats that have a line decoder; for the others
  // lines stays empty.
  if (format && format->lines) lines = formats::lines_decoded(pc);
  const PictureVerdict verdict =
      judge_picture({host_file(pc, step.path), step.path, int(step.type), mode_, profile_, lines}, answer);
  if (verdict.kind == PictureVerdict::Kind::Fine) return;
  // Paging back and forth shows a picture again: its line is said once.
  if (!told_.insert(step.path + '\n' + verdict.text).second) return;
  // Path and text together decide what was said before, so the same picture with another verdict,
  // in another mode for example, is reported again.
  if (verdict.kind == PictureVerdict::Kind::Failure) messages_.failure(shown_, verdict.text);
  if (verdict.kind == PictureVerdict::Kind::Warning) messages_.warning(shown_, verdict.text);
}

void RunReporter::saving(platform::Machine& pc, const frontend::PictureStep& step) {
  // Taken before the writer touches the file; without it, saved could not tell a new file from an
  // old one of the same name.
  before_save_ = state_of(host_file(pc, step.path));
  // Otherwise the error of an earlier save could be given as the reason for this one.
  pc.dos().forget_last_save();
}

// Looks for the reason a save left no file, from the plainest cause to the one that takes most
// work: the name, the directory, the screen's mode, and last what the writers can do.
std::string RunReporter::refusal(const frontend::PictureStep& step, const fs::path& file) const {
  const int type = int(step.type);
  const std::string format = format_tag(type);
  if (!platform::dos::parse_dos_name(step.name, false)) return "'" + step.name + "' is no DOS file name";
  const fs::path directory = file.parent_path();
  // A directory that does not exist fails here too, and errno then says so.
  if (::access(directory.c_str(), W_OK) != 0) return "the directory cannot be written: " + system_reason(errno);
  if (!mode_) return format + " cannot save this screen";
  // Must come before writer_saves and modes_saved, whose answers depend on the writers being tried
  // out.
  if (!writers_can_be_asked())
    return "the " + format + " writer saved nothing, and why cannot be told: no scratch directory can be made (TMPDIR)";
  // The writer can save this mode, so the mode is not the reason and the fault lies with this one
  // screen or file.
  if (writer_saves(profile_, type, *mode_)) {
    // The one limit of a screen the mode allows: GX keeps a file in one 64 KB block.
    const formats::FormatRow* row = formats::format_of_type(type);
    if (row && row->id == formats::FormatId::Gx)
      return "the GX writer failed: a GX file holds at most 64 KB, and this screen packs into more";
    return "the " + format + " writer failed";
  }
  const std::vector<std::string> saved = modes_saved(profile_, type);
  std::string text = format + " cannot save " + mode_text(*mode_);
  // With no mode to suggest, the sentence ends here and no empty list is printed.
  if (saved.empty()) return text + " nor any other mode of the " + std::string(platform::profile_name(profile_));
  return text + "; on the " + std::string(platform::profile_name(profile_)) + " adapter it saves " +
         std::string(saved.size() > 1 ? "modes " : "mode ") + mode_list(saved);
}

// The last argument is ignored: the file itself shows whether the save worked.
void RunReporter::saved(platform::Machine& pc, const frontend::PictureStep& step, bool) {
  const fs::path file = host_file(pc, step.path);
  const FileState after = state_of(file);
  // The file must exist, hold something, and be new or changed. An old file of 5000 bytes that is
  // still the same afterwards counts as not written, and so does an empty new one.
  const bool written = after.exists && after.size > 0 && (!before_save_.exists || after != before_save_);
  const std::string converted = file.filename().string();
  if (written) {
    messages_.done(shown_, "converted into " + converted);
    note("converted to " + converted);
    return;
  }
  // Complete, but its name could not be given to it (another user's file or link in a shared
  // folder): the host's reason, not the writer's.
  const std::optional<platform::Dos::Save>& save = pc.dos().last_save();
  // The host's error comes first; refusal would look for a cause in the writer, which had done its
  // work.
  const std::string why = save && save->error != 0
                              ? "the new file could not take its name: " + system_reason(save->error)
                              : refusal(step, file);
  messages_.failure(shown_, "not converted into " + converted + ": " + why);
  note("not converted into " + converted);
}

void RunReporter::not_converted(platform::Machine&, std::string_view target_word) {
  // A missing target word is reported as done, not as a failure; a word that names no format is a
  // failure.
  if (target_word.empty()) {
    messages_.done(shown_, "not converted: no target type given (the fifth word)");
    note("no target type given");
    return;
  }
  const std::string why = "target type " + std::string(target_word) + " names no format";
  messages_.failure(shown_, "not converted: " + why + " (" + types_and_tags() + ")");
  note(why);
}

void RunReporter::printed(platform::Machine&) {
  // No printer and a printer that wrote no page both give an empty name, and both are reported as
  // not printed.
  const std::string page = printer_ ? printer_->last_page() : std::string();
  if (page.empty()) {
    messages_.failure(shown_, "not printed: no PRINTnnn.PNG could be written");
    note("not printed");
    return;
  }
  messages_.done(shown_, "printed to " + page);
  note("printed to " + page);
}

// Does not repeat the error's text; messages_ is only told that a failure has happened.
void RunReporter::run_time_error(platform::Machine&, std::string_view) { messages_.failure_seen(); }

std::string RunReporter::written_name(platform::Machine& pc, const frontend::PictureStep& step) {
  return shown_name(host_name(pc, step));
}

}  // namespace host
