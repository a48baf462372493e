#pragma once
#include <string>
#include <string_view>

#include "platform/machine.h"

// What the host hears of a run beside the DOS screen: each step and what its routine answered.
// The screen never depends on it; a run without a report behaves the same.
namespace frontend {

// One picture file handed to a reader or a writer.
struct PictureStep {
  std::string path;       // as DOS opens it: the pattern's directory and the name
  std::string name;       // the bare DOS name
  std::string type_word;  // the picture type as the command line gave it
  double type = 0;        // the number the routines were chosen by
};

class RunReport {
 public:
  virtual ~RunReport() = default;
  // The picture mode has been set from the mode word.
  virtual void mode_selected(platform::Machine&, std::string_view /*mode_word*/) {}
  // The pattern's directory search found `count` files.
  virtual void files_found(platform::Machine&, std::string_view /*pattern*/, int /*count*/) {}
  // A name of the list that DOS cannot open: no title, no picture.
  virtual void passed_over(platform::Machine&, const PictureStep&) {}
  // The picture type names no format: the viewing ends here.
  virtual void unknown_type(platform::Machine&, const PictureStep&) {}
  // The reader has read the picture; `answer` is what it said.
  virtual void picture_read(platform::Machine&, const PictureStep&, bool /*answer*/) {}
  // A writer is about to save the screen, and has returned.
  virtual void saving(platform::Machine&, const PictureStep&) {}
  virtual void saved(platform::Machine&, const PictureStep&, bool /*answer*/) {}
  // C found nothing to convert into: no target type given, or one without a format.
  virtual void not_converted(platform::Machine&, std::string_view /*target_word*/) {}
  // The key P: the screen is about to be printed, and has been.
  virtual void printing(platform::Machine&) {}
  virtual void printed(platform::Machine&) {}
  // The run-time error line of the front end has been written (on text row 0 and to the errors stream).
  virtual void run_time_error(platform::Machine&, std::string_view /*line*/) {}
  // The picture's name as the host writes it in text (the progress line): by default its DOS name.
  virtual std::string written_name(platform::Machine&, const PictureStep& step) { return step.name; }
};

}  // namespace frontend
