/*
 * Shows the listed pictures one after another and acts on what follows each: a key, a time limit
 * or, in batch, no wait at all. view_pictures drives it: show_entry puts up the picture at ACT,
 * the key or batch step then moves ACT, and the loop ends once ACT passes MAXI or the picture type
 * has no format. KONFILE links showing and converting: show_entry sets it to the picture's name,
 * and convert replaces it with the name of the file to write.
 */
#include <cmath>

#include "display/modes.h"
#include "display/text.h"
#include "frontend/errors.h"
#include "frontend/mavrok.h"
#include "frontend/mode_word.h"
#include "frontend/routines.h"
#include "frontend/runtime.h"
#include "frontend/viewer.h"

namespace frontend {

namespace {

using platform::leading_number;

constexpr int kTitleRow = 24, kTitleColumn = 10, kTitlePage = 0, kTitleAttribute = 65;

enum class Entry { PassedOver, Shown, UnknownType };
enum class Wait { Leave, GoOn };

void write_title(platform::Machine& pc, const RunState& s) {
  const std::string title = "BILD: " + *s.KONFILE;
  if (s.MONOCARD) {
    perform(pc, display::HWRISTR, {double(kTitleRow), double(kTitleColumn), title});
  } else {
    perform(pc, display::XWRISTR,
            {double(kTitleRow), double(kTitleColumn), double(kTitlePage), double(kTitleAttribute), title});
  }
}

PictureStep picture_step(const RunState& s, const std::string& name, const std::string& type_word) {
  return {s.directory + name, name, type_word, leading_number(type_word)};
}

// Title and picture of entry ACT, when its file exists.
Entry show_entry(platform::Machine& pc, RunState& s) {
  const std::optional<std::string>& name = s.FI_LIST[size_t(s.ACT - 1)];
  // An entry has no name when the pattern matched nothing; there is no path to test, so the run
  // ends here with a type mismatch.
  if (!name) { MISC_ERROR(pc, std::vector<platform::Value>{"MAVROK", 0.0, "type mismatch", "EXIST(_1)"}, s.options); }
  const PictureStep step = picture_step(s, *name, *s.BILDART);
  RunReport* report = s.options.report;
  if (!file_exists(pc, step.path)) {
    if (report) report->passed_over(pc, step);
    return Entry::PassedOver;
  }
  // Set only once the file is known to exist; the title, the progress line and convert all read
  // it.
  s.KONFILE = *name;
  write_title(pc, s);
  const std::optional<PictureRoutines> routines = routines_for(step.type);
  if (!routines) {
    if (report) report->unknown_type(pc, step);
    return Entry::UnknownType;
  }
  // A null reader gives the answer false, and the entry still counts as shown.
  const bool answer = routines->reader && call(pc, routines->reader, {step.path});
  if (report) report->picture_read(pc, step, answer);
  return Entry::Shown;
}

void print_screen(platform::Machine& pc, const RunState& s) {
  if (s.options.report) s.options.report->printing(pc);
  perform(pc, display::SCRNPRNT);
  if (s.options.report) s.options.report->printed(pc);
}

// Leave means ACT is settled and the screen may be cleared; GoOn keeps the present picture up and
// waits for another key.
Wait act_on_key(platform::Machine& pc, RunState& s, int code) {
  switch (code) {
    case key::kEsc: s.ACT = s.MAXI + 1; return Wait::Leave;
    case key::kBackspace:
    case key::kPgUp:
      // On the first entry ACT drops to 0, is put back to 1, and the picture stays without being
      // read again.
      if (--s.ACT >= 1) return Wait::Leave;
      s.ACT = 1;
      return Wait::GoOn;
    case 'P':
    case 'p': print_screen(pc, s); return Wait::GoOn;
    case key::kEnter:
    case key::kPgDn:
    // 0 is the time limit running out, which moves on like Enter.
    case 0: ++s.ACT; return Wait::Leave;
    case key::kHome: s.ACT = 1; return Wait::Leave;
    case key::kEnd: s.ACT = s.MAXI; return Wait::Leave;
    case 'C':
    case 'c': convert(pc, s); return Wait::GoOn;
    default: return Wait::GoOn;
  }
}

void wait_for_action(platform::Machine& pc, RunState& s) {
  std::optional<double> limit;
  if (s.argument_count > 3) limit = leading_number(*s.WZEIT);
  // Each pass gives key_wait the whole limit again, so printing or converting restarts the time.
  do { s.TASTE = key_wait(pc, limit); } while (act_on_key(pc, s, s.TASTE) == Wait::GoOn);
}

// Without key waits: a shown picture is converted when a target type was given, then the next
// follows. A passed-over entry converts nothing: it would save the cleared screen over the
// conversion of the picture before it.
void go_on_unattended(platform::Machine& pc, RunState& s, Entry entry) {
  if (s.options.progress && entry == Entry::Shown) {
    // Taken before convert runs, since that changes KONFILE.
    const PictureStep step = picture_step(s, *s.KONFILE, *s.BILDART);
    const std::string name = s.options.report ? s.options.report->written_name(pc, step) : step.name;
    *s.options.progress << "\rBild " + std::to_string(s.ACT) + "/" + std::to_string(s.MAXI) + ": " + name + "\x1b[K";
    s.progress_line_open = true;
  }
  if (entry == Entry::Shown && s.argument_count > 4) convert(pc, s);
  s.TASTE = 0;
  ++s.ACT;
}

}  // namespace

void select_display_mode(platform::Machine& pc, RunState& s) {
  if (set_mode_word(pc, *s.VMODE)) s.MONOCARD = true;
}

void clear_screen(platform::Machine& pc, RunState& s) {
  if (s.MONOCARD) {
    perform(pc, display::HERCCLS);
  } else {
    // Setting the mode anew is what clears the screen here.
    set_mode_number(pc, leading_number(*s.VMODE));
  }
}

void view_pictures(platform::Machine& pc, RunState& s) {
  while (s.ACT <= s.MAXI) {
    const Entry entry = show_entry(pc, s);
    // Leaves at once, without a key wait or a clearing of the title.
    if (entry == Entry::UnknownType) break;
    if (s.options.batch) {
      go_on_unattended(pc, s, entry);
    } else {
      wait_for_action(pc, s);
    }
    clear_screen(pc, s);
  }
  if (s.progress_line_open) *s.options.progress << '\n';
}

void end_sequence(platform::Machine& pc, RunState&) {
  if (call(pc, display::GMODE) == 7) {
    // Mode 7 may already be monochrome text, which needs no change.
    if (call(pc, display::ISHGMODE)) perform(pc, display::TEXTMODE);
  } else {
    perform(pc, display::VIMODE, {3.0});
  }
}

void convert(platform::Machine& pc, RunState& s) {
  RunReport* report = s.options.report;
  if (s.argument_count <= 4) {
    if (report) report->not_converted(pc, "");
    return;
  }
  const double k = leading_number(*s.KONMOD);
  // Negated so that a NaN would be refused as well.
  if (!(k < 8)) {
    if (report) report->not_converted(pc, *s.KONMOD);
    return;
  }
  if (!s.KONFILE) {
    UNDEF_ERROR(pc, std::vector<platform::Value>{"MAVROK", 0.0, "undefined identifier", "_1", "KONFILE"}, s.options);
  }
  const size_t dot = s.KONFILE->find('.');
  s.K_POS = dot == std::string::npos ? 0 : int(dot) + 1;
  // "BILD.PCX" gives K_POS 5 and the base "BILD".
  const std::string base = s.K_POS > 1 ? s.KONFILE->substr(0, size_t(s.K_POS - 1)) : std::string();
  // The run-time layer takes an array index as its whole part.
  const double entry = std::trunc(k + 1);
  // Entries count from 1: type 3 takes entry 4, stored at index 3. A type of -1 gives entry 0 and
  // ends the run here.
  if (entry < 1) {
    EXPR_ERROR(pc, std::vector<platform::Value>{"MAVROK", 0.0, "subscript range", "_1(_2)", "MY_ARRAY", k + 1},
               s.options);
  }
  s.KONFILE = base + s.MY_ARRAY[size_t(entry) - 1];
  const std::optional<PictureRoutines> routines = routines_for(k);
  if (!routines || !routines->writer) {
    if (report) report->not_converted(pc, *s.KONMOD);
    return;
  }
  const PictureStep step = picture_step(s, *s.KONFILE, *s.KONMOD);
  if (report) report->saving(pc, step);
  const bool answer = call(pc, routines->writer, {step.path});
  if (report) report->saved(pc, step, answer);
}

}  // namespace frontend
