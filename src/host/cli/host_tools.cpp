/*
 * Runs the host tools: identification and the browser are handed on, while PNG copies and
 * thumbnails are made here. For these, each input becomes one or more ExportJobs that say where
 * the bytes come from and where the PNG goes. Standard input is read into its job before
 * export_picture runs, which renders, encodes and writes one job without printing. Its
 * ExportResult is reported on the calling thread, also when the jobs ran on several cores.
 */
#include "host/cli/host_tools.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "host/cli/file_pages.h"
#include "host/cli/identify.h"
#include "host/common/shown_name.h"
#include "host/common/whole_file.h"
#include "host/picture/picture_export.h"
#include "host/run/browser_run.h"
#include "mavrok/mavrok.hpp"
#include "host/run/program.h"
#include "host/recognition/recognition.h"
#include "platform/dos/names.h"

namespace host {

namespace {

namespace fs = std::filesystem;

std::string tool_name(HostTool tool) {
  switch (tool) {
    case HostTool::Identify: return "--identify";
    case HostTool::View: return "--view";
    case HostTool::ToPng: return "--to-png";
    case HostTool::Thumbnail: return "--thumbnail";
    case HostTool::Make:
    case HostTool::None: break;
  }
  return "";
}

// One file for --to-png or --thumbnail: where it is, under which DOS name, and where it goes.
struct ExportJob {
  std::string file;  // as given
  fs::path directory;
  std::string dos_name;  // empty: DOS cannot see the file
  fs::path target;       // "-": standard output
  std::string earlier;   // an earlier file whose PNG has the same name: this one is not saved
  std::optional<FilePage> page;  // a DCX file's page: `file` is its name, PATH#N
  std::optional<std::vector<uint8_t>> input = {};  // the file "-": standard input, read once
};

// "-" as a file: standard input; as an output: standard output.
constexpr std::string_view kStream = "-";

// The texts are empty where they do not apply, and more than one can be set: a picture shown only
// in part has both a failure and a done text, as its PNG is written all the same.
struct ExportResult {
  std::string warning;
  std::string failure;
  std::string done;
};

// The picture as the tool asks for it: a thumbnail and a 4:3 picture are scaled in RGB, a
// picture at its own pixels stays colour numbers where the screen was.
mavrok::Picture exported(const Options& options, mavrok::Picture&& picture) {
  if (options.tool == HostTool::Thumbnail) return mavrok::thumbnail(picture, options.thumbnail_size);
  if (options.aspect == Aspect::FourToThree) return mavrok::as_monitor_shows(picture);
  return std::move(picture);
}

mavrok::RenderOptions render_options(const Options& options) {
  mavrok::RenderOptions r;
  r.type = options.type;
  r.mode = options.mode;
  // Without a given adapter the field keeps the default of RenderOptions, so that an adapter value
  // the user did not ask for is not passed on.
  if (options.adapter_given) r.adapter = mavrok::adapter_named(platform::profile_name(options.adapter));
  return r;
}

// Makes one PNG and puts each outcome into the result instead of printing it, since several of
// these run at once. The checks that need no decoding come first: a target already taken by an
// earlier file, then a DCX page that could not be taken.
ExportResult export_picture(const Options& options, const ExportJob& job) {
  ExportResult result;
  if (!job.earlier.empty()) {
    result.failure = "not saved: " + job.target.string() + " is the picture of " + job.earlier;
    return result;
  }
  if (job.page && !job.page->problem.empty()) {
    result.failure = job.page->problem;
    return result;
  }
  // The page's bytes go first, then standard input's; only a job with neither is read from disk by
  // its name.
  mavrok::Result<mavrok::Picture> picture = job.page    ? mavrok::render(job.page->bytes, render_options(options))
                                            : job.input ? mavrok::render(*job.input, render_options(options))
                                                        : mavrok::render_file(job.file, render_options(options));
  if (!picture) {
    result.warning = picture.error().warning;
    result.failure = picture.error().message;
    return result;
  }
  result.warning = picture->warning;
  // This text and `incomplete` are taken now because the picture is moved from when it is encoded
  // below.
  const std::string shown = picture->own_pixels ? "(type " + std::to_string(picture->type) + ", its own pixels)"
                                                : "(type " + std::to_string(picture->type) + ", mode " + picture->mode +
                                                      ", " + std::string(mavrok::adapter_name(picture->adapter)) + ")";
  const std::string incomplete = picture->incomplete;
  const std::vector<uint8_t> png = mavrok::encode_png(exported(options, std::move(*picture)));
  const bool to_stream = job.target == kStream;
  if (png.empty()) {
    result.failure = "no PNG file holds a picture of no pixels";
    return result;
  }
  if (!(to_stream ? write_standard_output(png) : write_whole_file(job.target, png))) {
    result.failure = "cannot write " + (to_stream ? std::string("standard output") : job.target.string()) + ": " +
                     std::strerror(errno);
    return result;
  }
  // Set only after the write has succeeded: the file is there, yet the run reports a failure for
  // it.
  if (!incomplete.empty()) result.failure = "shown only in part: " + incomplete;
  result.done =
      (to_stream ? std::string("written to standard output ") : "saved as " + job.target.string() + " ") + shown;
  return result;
}

// Runs the jobs on all cores; each result is reported in the order of the files, as soon as it
// and those before it are done.
template <class Report>
void export_in_parallel(const Options& options, const std::vector<ExportJob>& jobs, Report report) {
  // One slot a job, empty until its result is there; the vector is not resized while the workers
  // run.
  std::vector<std::optional<ExportResult>> results(jobs.size());
  std::mutex mutex;
  std::condition_variable finished;
  std::atomic<size_t> next{0};
  auto work = [&] {
    // The atomic counter hands each index to one worker. With 3 jobs and 8 cores, 3 workers start,
    // and each ends when it draws a number of 3 or more.
    for (size_t i; (i = next++) < jobs.size();) {
      ExportResult r = export_picture(options, jobs[i]);
      std::lock_guard lock(mutex);
      results[i] = std::move(r);
      // One wake-up is enough, as only the calling thread waits.
      finished.notify_one();
    }
  };
  // hardware_concurrency may answer 0 when the number is not known; one worker is started then.
  const size_t cores = std::max(1u, std::thread::hardware_concurrency());
  // Declared after the results, the mutex and the counter, so that the threads are joined before
  // what they use is destroyed.
  std::vector<std::jthread> workers;
  for (size_t n = 0; n < std::min(cores, jobs.size()); ++n) workers.emplace_back(work);
  for (size_t i = 0; i < jobs.size(); ++i) {
    std::unique_lock lock(mutex);
    // If job 2 ends before job 0, its result stays in its slot until 0 and 1 have been reported.
    finished.wait(lock, [&] { return results[i].has_value(); });
    ExportResult r = std::move(*results[i]);
    // Released before the report, so that workers can store their results while messages are being
    // written.
    lock.unlock();
    report(i, r);
  }
}

void report_result(Messages& messages, const std::string& file, const ExportResult& r) {
  if (!r.warning.empty()) messages.warning(file, r.warning);
  if (!r.failure.empty()) messages.failure(file, r.failure);
  if (!r.done.empty()) messages.done(file, r.done);
}

// Standard input for the file "-", read before any job starts; false when it cannot be read.
bool read_stream_input(std::vector<ExportJob>& jobs, Messages& messages) {
  for (ExportJob& job : jobs) {
    // Only the first "-" receives the bytes, as the stream can be read just once.
    if (job.file != kStream) continue;
    std::optional<std::vector<uint8_t>> bytes = read_standard_input();
    if (!bytes) {
      messages.failure(job.file, std::string("cannot read standard input: ") + std::strerror(errno));
      return false;
    }
    job.input = std::move(bytes);
    return true;
  }
  return true;
}

// DIR/BASE.png; where another file of the run has the same base (LOGO.PCX, LOGO.OGF), the whole
// name: DIR/LOGO.PCX.png.
std::vector<fs::path> png_targets(const fs::path& dir, const std::vector<std::string>& files) {
  std::map<fs::path, int> bases;
  // All names are counted before the first target is made, since a later file decides whether an
  // earlier one needs its whole name. LOGO.PCX, LOGO.OGF and A.PCX give LOGO.PCX.png, LOGO.OGF.png
  // and A.png. Files of the same name from two directories still get equal targets, which to_png
  // sorts out.
  for (const std::string& file : files) ++bases[fs::path(file).filename().stem()];
  std::vector<fs::path> targets;
  for (const std::string& file : files) {
    const fs::path name = fs::path(file).filename();
    targets.push_back(dir / (bases[name.stem()] > 1 ? name : name.stem()));
    // Appended, not put in place of an extension: that would turn LOGO.PCX into LOGO.png again,
    // and the stem A.B into A.png.
    targets.back() += ".png";
  }
  return targets;
}

// The file's job, its PNG `target`; a DCX file's pages a job each, the target's base with -N:
// DIR/BASE-1.png, DIR/BASE-2.png, ...
std::vector<ExportJob> jobs_of(const std::string& file, const fs::path& target) {
  std::optional<std::vector<FilePage>> pages = file == kStream ? std::nullopt : file_pages(file);
  if (!pages) return {ExportJob{file, {}, {}, target, {}, {}}};
  // The target must end in ".png", as both kinds passed by to_png do: the last four characters are
  // cut, so out/FAX.png gives out/FAX-2.png for page 2.
  const std::string base = target.string().substr(0, target.string().size() - std::string_view(".png").size());
  std::vector<ExportJob> jobs;
  for (FilePage& page : *pages) {
    ExportJob job{page.name, {}, {}, base + "-" + std::to_string(page.number) + ".png", {}, {}};
    // Moved only after the name and number have been read for the job above.
    job.page = std::move(page);
    jobs.push_back(std::move(job));
  }
  return jobs;
}

int to_png(const Options& options, Messages& messages) {
  // options.to_png must hold a value here. "-" takes exactly one file, since PNG files written one
  // after another to a stream could not be told apart by name.
  if (*options.to_png == kStream) {
    if (options.words.size() != 1) {
      messages.refusal("--to-png=-", "writes one file to standard output, not " + std::to_string(options.words.size()));
      return messages.exit_code();
    }
    std::vector<ExportJob> jobs{{options.words[0], {}, {}, fs::path(kStream), {}, {}}};
    if (!read_stream_input(jobs, messages)) return messages.exit_code();
    report_result(messages, jobs[0].file, export_picture(options, jobs[0]));
    return messages.exit_code();
  }
  std::error_code ec;
  fs::create_directories(*options.to_png, ec);
  // This test decides, not the error code of the creation, so a directory that exists already is
  // accepted.
  if (!fs::is_directory(*options.to_png, ec)) {
    messages.refusal("--to-png=" + options.to_png->string(), "cannot create the directory");
    return messages.exit_code();
  }
  std::vector<ExportJob> jobs;
  std::map<fs::path, std::string> taken;
  const std::vector<fs::path> targets = png_targets(*options.to_png, options.words);
  for (size_t i = 0; i < options.words.size(); ++i) {
    const bool stream = options.words[i] == kStream;
    for (ExportJob& job : jobs_of(options.words[i], stream ? *options.to_png / "stdin.png" : targets[i])) {
      // emplace leaves the first owner of a target in place, and each later job with that target
      // is marked and not saved. This also catches what png_targets cannot see: page 1 of FAX.DCX
      // and a file FAX-1.PCX both lead to FAX-1.png. Without it, two workers could write the same
      // file at once.
      if (auto [it, fresh] = taken.emplace(job.target, job.file); !fresh) job.earlier = it->second;
      jobs.push_back(std::move(job));
    }
  }
  if (!read_stream_input(jobs, messages)) return messages.exit_code();
  // The progress line is for a terminal only; in a log its control codes would be noise.
  const bool progress = !messages.quiet() && isatty(STDERR_FILENO);
  export_in_parallel(options, jobs, [&](size_t i, const ExportResult& r) {
    // Goes back to the start of the line and clears it, so that a message does not land behind the
    // progress text, which ends without a line break.
    if (progress) frontend::TextOut::standard_error() << "\r\x1b[K";
    report_result(messages, jobs[i].file, r);
    if (progress) {
      frontend::TextOut::standard_error()
          << "PNG " + std::to_string(i + 1) + "/" + std::to_string(jobs.size()) + ": " + shown_name(jobs[i].file);
    }
  });
  if (progress) frontend::TextOut::standard_error() << "\r\x1b[K";
  return messages.exit_code();
}

int thumbnail(const Options& options, Messages& messages) {
  if (options.words.size() != 2) {
    messages.refusal("--thumbnail", "takes two files, IN and OUT");
    return messages.exit_code();
  }
  // The job keeps the file's own name even when it takes a page below, so messages name the file
  // and not PATH#1. If that first page cannot be taken, the job fails with its problem; later
  // pages are not tried.
  ExportJob job{options.words[0], {}, {}, options.words[1], {}, {}};
  // A DCX file's thumbnail is its first page's.
  if (std::optional<std::vector<FilePage>> pages = job.file == kStream ? std::nullopt : file_pages(job.file);
      pages && !pages->empty())
    job.page = std::move(pages->front());
  std::vector<ExportJob> jobs{std::move(job)};
  if (!read_stream_input(jobs, messages)) return messages.exit_code();
  Options thumbnail_options = options;
  thumbnail_options.aspect = Aspect::FourToThree;
  report_result(messages, jobs[0].file, export_picture(thumbnail_options, jobs[0]));
  return messages.exit_code();
}

}  // namespace

int run_host_tool(const Options& options, Messages& messages) {
  // From here on there is at least one word, though thumbnail and PNG to standard output still
  // check for their exact number.
  if (options.words.empty()) {
    messages.refusal(tool_name(options.tool), "names no file");
    return messages.exit_code();
  }
  switch (options.tool) {
    case HostTool::Identify: return identify(options, messages);
    case HostTool::View: return run_browser(options, messages);
    case HostTool::ToPng: return to_png(options, messages);
    case HostTool::Thumbnail: return thumbnail(options, messages);
    case HostTool::Make:
    case HostTool::None: break;
  }
  return messages.exit_code();
}

}  // namespace host
