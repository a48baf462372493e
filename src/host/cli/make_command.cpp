/*
 * Runs --make from checked options to made pictures. The options become a request, the request a
 * plan, and the plan goes with the image names to make_pictures. The screens go to an opened
 * display, to a recorder around a display or headless host, or nowhere. Options, plan and
 * directories are checked before a display opens, so a run that stops there never touches the
 * screen.
 */
#include "host/cli/make_command.h"

#include <unistd.h>

#include <optional>
#include <system_error>
#include <vector>

#include "host/make/make.h"
#include "host/run/headless.h"
#include "host/run/program.h"

namespace host {

namespace fs = std::filesystem;

namespace {

// Reads *options.mode unchecked: the caller must have turned away a missing mode first.
MakeRequest request_from(const Options& options) {
  MakeRequest request;
  request.type = options.make_type.value_or(3);
  request.mode_word = *options.mode;
  request.adapter = options.adapter;
  request.fit = options.fit == Fit::None      ? FitKind::None
                : options.fit == Fit::Stretch ? FitKind::Stretch
                                              : FitKind::Scale;
  request.diffusion = options.dither == Dither::Diffusion;
  request.keys = options.keys;
  if (options.out) request.out_dir = *options.out;
  return request;
}

// The directories the run writes in: made when missing, the pictures' own one writable.
bool directories_ready(const Options& options, const fs::path& out_dir, Messages& messages) {
  std::error_code ec;
  // create_directories answers false for a directory that already exists, so its result is dropped
  // and is_directory decides; with ec neither throws on a file system error.
  const auto made = [&](const fs::path& dir) { return fs::create_directories(dir, ec), fs::is_directory(dir, ec); };
  if (!out_dir.empty() && !made(out_dir)) {
    messages.refusal("--out=" + out_dir.string(), "cannot create the directory");
    return false;
  }
  const fs::path out = out_dir.empty() ? fs::path(".") : out_dir;
  // Creating a file takes both write and search permission on its directory.
  if (access(out.c_str(), W_OK | X_OK) != 0) {
    messages.failure(out.string(), "no file can be written in this directory; nothing made");
    return false;
  }
  for (const auto& [dir, option] :
       {std::pair{options.png, "--png="}, std::pair{options.screenshots, "--screenshots="}}) {
    if (dir && !made(*dir)) {
      messages.failure(option + dir->string(), "cannot create the directory");
      return false;
    }
  }
  return true;
}

}  // namespace

void make_command(const Options& options, Messages& messages) {
  if (!options.mode) return messages.refusal("--make", "needs --mode=WORD, the mode the pictures are made for");
  if (options.words.empty()) return messages.refusal("--make", "needs the pictures to make (IMAGE...)");
  const MakeRequest request = request_from(options);
  const std::optional<MakePlan> plan = plan_pictures(request, messages);
  // The plan comes first, so a request that yields none creates no directories.
  if (!plan || !directories_ready(options, request.out_dir, messages)) return;
  const bool shown = !options.batch && options.display != DisplayChoice::None;
  OpenedDisplay display;
  if (shown) {
    std::string why;
    display = open_display(options.display, &why);
    if (!display.host) {
      // "NAME: reason" is split at its first ": "; without one, the whole text serves as both name
      // and reason.
      const size_t colon = why.find(": ");
      return messages.refusal(why.substr(0, colon), colon == std::string::npos ? why : why.substr(colon + 2));
    }
    if (display.on_terminal) messages.hold();
  }
  // --png and --screenshots record the made screens as they record the DOS program's.
  Display* shows = display.host.get();
  HeadlessHost headless;
  std::optional<RecordingHost> recorder;
  if (options.png || options.screenshots) {
    // Without a display the recorder wraps the headless host, so --batch runs can be recorded too.
    recorder.emplace(shows ? *shows : headless, options.screenshots, options.png, frontend::TextOut::standard_error());
    shows = &*recorder;
  }
  const std::vector<fs::path> images(options.words.begin(), options.words.end());
  // shows is null when there is neither display nor recorder.
  make_pictures(*plan, images, shows, shown, messages);
  if (recorder) {
    recorder->finish();
    // Raises the status to 1 without writing another line.
    if (recorder->failed()) messages.failure_seen();
  }
  // The recorder was built on the display's host, so it goes first; held lines follow once the
  // display is gone.
  recorder.reset();
  display.host.reset();
  messages.release();
}

}  // namespace host
