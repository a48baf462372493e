/*
 * Runs the picture browser as one loop: run() draws the scene when changed_ is set, takes one
 * event, handles it, then sees to the fading note and the slide show. Moves between pictures go
 * through go(), which picks an entry, and show_entry(), which makes it the shown one. kinds_,
 * filled by go() and the census, decides which entries are passed over and which get a grid cell.
 * The callbacks given to the census and the thumbnail store only wake the screen, so the browser's
 * state changes in the thread of run(). open() has to come before anything that uses store_.
 */
#include "host/browse/browser.h"

#include <algorithm>
#include <cstdio>
#include <numeric>

#include "host/browse/names.h"
#include "host/browse/save_beside.h"
#include "host/common/display_host.h"

namespace host::browse {

namespace {

using Kind = BrowseEvent::Kind;

BrowseEvent key_event(BrowseKey key, char32_t c = 0) {
  BrowseEvent e;
  e.kind = Kind::Key;
  e.key = key;
  e.character = c;
  return e;
}

// --keys as the browser's keys: the console bytes of the names it takes.
std::vector<BrowseEvent> typed_keys(const std::vector<uint8_t>& bytes) {
  std::vector<BrowseEvent> keys;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const uint8_t b = bytes[i];
    // A zero byte announces an extended key whose scan code follows, so two bytes make one event;
    // unknown scan codes are dropped. A zero as the very last byte has no partner and goes on
    // below as a plain character.
    if (b == 0 && i + 1 < bytes.size()) {
      switch (bytes[++i]) {
        case 0x47: keys.push_back(key_event(BrowseKey::Home)); break;
        case 0x4F: keys.push_back(key_event(BrowseKey::End)); break;
        case 0x49: keys.push_back(key_event(BrowseKey::PageUp)); break;
        case 0x51: keys.push_back(key_event(BrowseKey::PageDown)); break;
        case 0x48: keys.push_back(key_event(BrowseKey::Up)); break;
        case 0x50: keys.push_back(key_event(BrowseKey::Down)); break;
        case 0x4B: keys.push_back(key_event(BrowseKey::Left)); break;
        case 0x4D: keys.push_back(key_event(BrowseKey::Right)); break;
        default: break;
      }
      continue;
    }
    switch (b) {
      case 27: keys.push_back(key_event(BrowseKey::Escape)); break;
      case 13: keys.push_back(key_event(BrowseKey::Enter)); break;
      case 8: keys.push_back(key_event(BrowseKey::Backspace)); break;
      case ' ': keys.push_back(key_event(BrowseKey::Space, ' ')); break;
      default: keys.push_back(key_event(BrowseKey::Character, b)); break;
    }
  }
  // run() takes keys from the back with pop_back(), so the first one typed must stand last: 0,
  // 0x4D, 'q' becomes q, Right, and Right is handled first.
  std::reverse(keys.begin(), keys.end());
  return keys;
}

// Folds ASCII letters alone, which is enough for the command letters; other characters pass
// unchanged.
char32_t small(char32_t c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

// A type that is not in the format table is given as its bare number.
std::string type_text(int type) {
  for (const mavrok::Format& f : mavrok::formats())
    if (f.type == type) return std::to_string(type) + ", " + std::string(f.name);
  return std::to_string(type);
}

std::string decimals(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.2f", v);
  return buffer;
}

}  // namespace

// Members are initialised in the order the class declares them, so options_ must stay declared
// before random_ and typed_, which read it; the parameter has been moved from by then.
Browser::Browser(BrowserScreen& screen, Messages& messages, BrowseOptions options)
    : screen_(screen),
      messages_(messages),
      options_(std::move(options)),
      random_(options_.seed ? options_.seed : std::random_device{}()),
      typed_(typed_keys(options_.keys)) {}

// Members are destroyed in reverse order of declaration, so the thumbnail store, the picture store
// and the census go before entries_. Their wake callbacks use screen_, which has to outlive the
// browser.
Browser::~Browser() = default;

// Replaces the whole listing, at the start and again after a drop. The scale and the information
// overlay carry over; the pan, the grid and the shown picture do not.
void Browser::open(Listing listing) {
  // The old listing's threads end before the new one's begin.
  thumbnails_.reset();
  census_.reset();
  store_.reset();
  for (const auto& [word, why] : listing.problems) messages_.failure(shown_path(word), why);
  entries_ = std::move(listing.entries);
  // A start beyond the end is cut to the last entry, and an empty listing gives 0 instead of
  // wrapping round below zero.
  size_t start = std::min(listing.start, entries_.empty() ? 0 : entries_.size() - 1);
  if (options_.shuffle && entries_.size() > 1) {
    // The file asked for stays first.
    std::swap(entries_[0], entries_[start]);
    std::shuffle(entries_.begin() + 1, entries_.end(), random_);
    start = 0;
  }
  // kinds_ and told_ run parallel to entries_, so they are sized only after the shuffle has fixed
  // the order and before go() indexes them.
  kinds_.assign(entries_.size(), Census::Kind::Unknown);
  told_.assign(entries_.size(), false);
  store_ = std::make_unique<PictureStore>(entries_, options_.render);
  shown_.reset();
  grid_ = false;
  pan_ = {};
  changed_ = true;
  if (entries_.empty()) return;
  // Looks forward from the start, the start included, and only then backward without it, since the
  // first search has already tried it. With entries 0 to 4 and a start of 3, the order is 3, 4, 2,
  // 1, 0.
  if (!go(start, +1, true) && !go(start, -1, false)) {
    // go() leaves current_ alone when it finds nothing, so it is set here to a valid index of the
    // new listing; a value left from a longer one could lie beyond the end.
    current_ = start;
    note("no pictures to show");
  }
  census_ = std::make_unique<Census>(entries_, [this] { screen_.wake(); });
}

void Browser::run(Listing listing) {
  open(std::move(listing));
  if (entries_.empty()) {
    messages_.failure("--view", "nothing to show");
    return;
  }
  // entries_ is not empty from here on, because drop() refuses an empty listing. Code that indexes
  // entries_[current_] relies on this.
  while (!quit_) {
    if (changed_) {
      screen_.show(scene());
      changed_ = false;
    }
    BrowseEvent event;
    // Keys given beforehand are used up before the screen is asked for any event, one a round, so
    // each of them is followed by a redraw if it changed something.
    if (!typed_.empty()) {
      event = typed_.back();
      typed_.pop_back();
    } else {
      event = screen_.wait(wait_ms());
    }
    handle(event);
    const Clock::time_point now = Clock::now();
    if (!note_.empty()) {
      // Set in the same round that clears the note, too, so that one more drawing takes it off the
      // screen.
      changed_ = true;  // fading
      if (now - note_since_ >= kNoteShown) note_.clear();
    }
    if (slide_due_ && now >= *slide_due_) slide_on();
  }
}

// Answers the time to the nearest deadline, the next slide or the next step of the note, or -1 to
// wait for an event without limit.
int Browser::wait_ms() const {
  using std::chrono::duration_cast;
  using std::chrono::milliseconds;
  const Clock::time_point now = Clock::now();
  std::optional<Clock::time_point> until = slide_due_;
  if (!note_.empty()) {
    // The note is drawn unchanged for 4000 - 1000 = 3000 ms, so one wait covers that stretch;
    // after it the loop wakes every 50 ms, about 20 steps for the fading second.
    const Clock::time_point fade = note_since_ + kNoteShown - kNoteFading;
    // A few steps a second while it fades; nothing until then.
    const Clock::time_point next = now < fade ? fade : now + milliseconds(50);
    until = until ? std::min(*until, next) : next;
  }
  if (!until) return -1;
  // A deadline already past must give 0: a negative number would tell the screen to wait until an
  // event comes.
  return int(std::max<int64_t>(0, duration_cast<milliseconds>(*until - now).count()));
}

// Events that mean the same in both views are dealt with first; the rest go to the grid or to the
// picture, whichever is shown.
void Browser::handle(const BrowseEvent& event) {
  switch (event.kind) {
    case Kind::None: return;
    case Kind::Woken: woken(); return;
    case Kind::Closed: quit_ = true; return;
    case Kind::Resized: changed_ = true; return;
    case Kind::Drop: drop(event.paths); return;
    default: break;
  }
  if (grid_) {
    if (event.kind == Kind::Key) handle_grid_key(event);
    else handle_grid_pointer(event);
    return;
  }
  switch (event.kind) {
    case Kind::Key: handle_picture_key(event); return;
    // One wheel event moves one picture, however many steps it reports.
    case Kind::Wheel: go(current_, event.steps > 0 ? -1 : +1); return;
    case Kind::DoubleClick: screen_.toggle_full_screen(); return;
    case Kind::Drag:
      pan_.x += event.dx, pan_.y += event.dy;
      changed_ = true;
      return;
    default: return;
  }
}

void Browser::handle_picture_key(const BrowseEvent& event) {
  switch (event.key) {
    case BrowseKey::Right:
    case BrowseKey::Space:
    case BrowseKey::PageDown: go(current_, +1); return;
    case BrowseKey::Left:
    case BrowseKey::Backspace:
    case BrowseKey::PageUp: go(current_, -1); return;
    // The search starts on the entry itself, so Home lands on the first entry that is a picture
    // even when entry 0 is none; End does the same from the other side.
    case BrowseKey::Home: go(0, +1, true); return;
    case BrowseKey::End: go(entries_.size() - 1, -1, true); return;
    case BrowseKey::F11: screen_.toggle_full_screen(); return;
    case BrowseKey::Escape: quit_ = true; return;
    case BrowseKey::Character: break;
    default: return;
  }
  switch (small(event.character)) {
    case 'q': quit_ = true; return;
    case 'f': screen_.toggle_full_screen(); return;
    case 'z': {
      const Size own{shown_ ? shown_->picture.width : 0, shown_ ? shown_->picture.height : 0};
      // A screen that cannot zoom switches between fit and 1:1. The pan is dropped with the old
      // scale, as its offset belonged to that size.
      scale_ = screen_.zooms() ? next_scale(scale_, own, screen_.surface())
               : scale_.kind == ViewScale::Kind::Fit ? ViewScale{ViewScale::Kind::Pixels, 1}
                                                     : ViewScale{};
      pan_ = {};
      changed_ = true;
      return;
    }
    case 'i':
      info_ = !info_;
      changed_ = true;
      return;
    case 'g': toggle_grid(); return;
    case 's': save(); return;
    case 'r': reload(); return;
    default: return;
  }
}

void Browser::woken() {
  if (census_) {
    const std::vector<Census::Kind> found = census_->kinds();
    // Only Unknown entries take the census's answer, so what go() has marked as no picture stays
    // marked.
    for (size_t i = 0; i < kinds_.size() && i < found.size(); ++i)
      if (kinds_[i] == Census::Kind::Unknown) kinds_[i] = found[i];
  }
  // New findings can take cells out of the grid and move others into view, so the thumbnails are
  // asked for anew.
  if (grid_) request_thumbnails();
  changed_ = true;
}

// Tries the entries one by one and stops at the first that is not known, or found on loading, to
// be no picture. One that is a picture but cannot be shown still counts as found, and show_entry()
// tells why.
bool Browser::go(size_t from, int step, bool include_from) {
  if (entries_.empty()) return false;
  std::vector<std::string> passed;
  // What is no picture is passed over with a note each time, and said on standard error once.
  auto pass_over = [&](size_t i, const std::string& why) {
    const std::string name = entry_name(entries_[i]);
    passed.push_back(name);
    kinds_[i] = Census::Kind::NotPicture;
    if (!told_[i]) note_failure(name, "passed over: " + why, entries_[i].named);
    told_[i] = true;
  };
  bool found = false;
  // Going back from entry 0 adds size_t(-1), which wraps to the largest value and fails the bound,
  // so one condition ends the loop at both ends.
  for (size_t i = from; i < entries_.size(); i += size_t(step)) {
    if (i == from && !include_from) continue;
    // Spares loading a file that the census or an earlier move has already ruled out.
    if (kinds_[i] == Census::Kind::NotPicture) {
      pass_over(i, "none of the picture formats");
      continue;
    }
    const std::shared_ptr<const LoadedPicture> loaded = store_->get(i);
    if (loaded->outcome == LoadedPicture::Outcome::NotAPicture) {
      pass_over(i, loaded->problem);
      continue;
    }
    show_entry(i);
    found = true;
    break;
  }
  // This note comes after show_entry() and so replaces one set there. At the end of the list with
  // nothing passed over, no note appears and the shown picture stays.
  if (passed.size() == 1) {
    note(passed[0] + ": passed over, not a picture");
  } else if (passed.size() > 1) {
    note("passed over " + std::to_string(passed.size()) + " files that are no pictures");
  } else if (!found && !shown_) {
    note("no pictures to show");
  }
  return found;
}

// Makes entry i the current one even if it cannot be shown; its problem then stands in place of
// the picture. A picture that shows with a problem gets a warning instead.
void Browser::show_entry(size_t i) {
  current_ = i;
  shown_ = store_->get(i);
  pan_ = {};
  changed_ = true;
  const std::string name = entry_name(entries_[i]);
  if (!shown_->shown()) {
    note_failure(name, shown_->problem, entries_[i].named);
    note(name + ": " + shown_->problem);
  } else if (!shown_->problem.empty()) {
    messages_.warning(name, shown_->problem);
    note(name + ": " + shown_->problem);
  }
  // The neighbours are read ahead, the way the user goes first.
  std::vector<size_t> ahead;
  // At entry 0, i - 1 wraps to a huge number, which the bound below drops along with neighbours
  // past the end.
  for (size_t k : {i + 1, i - 1, i + 2})
    if (k < entries_.size() && kinds_[k] != Census::Kind::NotPicture) ahead.push_back(k);
  store_->load_ahead(ahead);
  // Any picture shown, by a key as well as by the slide show, starts its full time anew; 2.5
  // seconds become 2500 ms.
  if (options_.slideshow_s)
    slide_due_ = Clock::now() + std::chrono::milliseconds(int64_t(*options_.slideshow_s * 1000));
}

// A successful go() sets the next due time through show_entry(). Without --loop, or when not even
// a search from the first entry finds a picture, the run ends.
void Browser::slide_on() {
  slide_due_.reset();
  if (go(current_, +1)) return;
  if (options_.loop && go(0, +1, true)) return;
  quit_ = true;
}

void Browser::reload() {
  // The stored copies must be forgotten before show_entry(), which would otherwise get the old
  // picture back from the store. thumbnails_ is null until the grid is first opened.
  store_->forget(current_);
  if (thumbnails_) thumbnails_->forget(current_);
  kinds_[current_] = Census::Kind::Unknown;
  const std::string name = entry_name(entries_[current_]);
  // Calls show_entry() and not go(), so the browser stays on this entry even if the file no longer
  // holds a picture.
  show_entry(current_);
  if (shown_->shown()) note(name + ": read again");
}

// Path, page and pixels all come from shown_, so the copy is of the picture on the screen. A
// failed save is reported and changes nothing else.
void Browser::save() {
  if (!shown_ || !shown_->shown()) {
    note("no picture to save");
    return;
  }
  const std::string name = entry_name({shown_->path, false, shown_->page});
  const mavrok::Result<std::filesystem::path> saved = save_beside(shown_->path, shown_->page, shown_->picture);
  if (!saved) {
    messages_.failure(name, "not saved: " + saved.error().message);
    note(name + ": not saved: " + saved.error().message);
    return;
  }
  messages_.done(name, "saved as " + shown_path(*saved));
  note("saved as " + shown_name(*saved));
}

void Browser::drop(const std::vector<std::string>& paths) {
  if (paths.empty()) return;
  Listing listing = list_for_viewing(paths);
  // A drop with nothing to show leaves the present listing and picture as they are.
  if (listing.entries.empty()) {
    note(shown_path(paths[0]) + ": nothing to show");
    return;
  }
  open(std::move(listing));
}

// There is one overlay line: a new note replaces the old one and starts its time again.
void Browser::note(const std::string& text) {
  note_ = text;
  note_since_ = Clock::now();
  changed_ = true;
}

void Browser::note_failure(const std::string& name, const std::string& text, bool named) {
  if (named) messages_.failure(name, text);
  else messages_.warning(name, text);
}

// ---- The grid ----

std::vector<size_t> Browser::grid_entries() const {
  // The indexes come out ascending, which the binary searches in move_grid() and scene() depend
  // on. A cell's position is not fixed, since it shifts when an earlier entry turns out to be no
  // picture.
  std::vector<size_t> shown;
  for (size_t i = 0; i < entries_.size(); ++i)
    if (kinds_[i] != Census::Kind::NotPicture) shown.push_back(i);
  return shown;
}

void Browser::toggle_grid() {
  grid_ = !grid_;
  changed_ = true;
  if (!grid_) return;
  // Made on the first opening and kept when the grid closes, so thumbnails are not started over;
  // open() discards it with the listing.
  if (!thumbnails_)
    thumbnails_ = std::make_unique<ThumbnailStore>(entries_, options_.render, kThumbnailSize,
                                                   [this] { screen_.wake(); });
  grid_selected_ = current_;
  // A move by nothing still scrolls the current picture into view and asks for the thumbnails.
  move_grid(0);
}

void Browser::move_grid(int by) {
  const std::vector<size_t> cells = grid_entries();
  if (cells.empty()) return;
  // The selected entry may have left the grid since; the search then takes the next one that
  // remains, or the last. With cells 0, 2, 5 and entry 3 selected, position 2 (entry 5) is the
  // base of the move.
  const auto at = std::lower_bound(cells.begin(), cells.end(), grid_selected_);
  const int position = int(std::min<ptrdiff_t>(at - cells.begin(), ptrdiff_t(cells.size()) - 1));
  // Moves past either end stop at the first or last cell: from position 8 of 10 cells, +5 gives 9.
  const int chosen = std::clamp(position + by, 0, int(cells.size()) - 1);
  grid_selected_ = cells[size_t(chosen)];
  const GridLayout layout = screen_.grid();
  grid_first_ = first_in_view(grid_first_, chosen, int(cells.size()), layout.columns, layout.rows);
  request_thumbnails();
  changed_ = true;
}

void Browser::request_thumbnails() {
  if (!thumbnails_) return;
  const std::vector<size_t> cells = grid_entries();
  const GridLayout layout = screen_.grid();
  // The cells in view first, then a page on either side.
  std::vector<size_t> wanted;
  const int page = layout.cells();
  // With 12 cells in view, the first at 24, and 60 in all, the list is 24 to 35, then 36 to 47,
  // then 12 to 23.
  for (int p = grid_first_; p < grid_first_ + page && p < int(cells.size()); ++p) wanted.push_back(cells[size_t(p)]);
  for (int p = grid_first_ + page; p < grid_first_ + 2 * page && p < int(cells.size()); ++p)
    wanted.push_back(cells[size_t(p)]);
  for (int p = std::max(0, grid_first_ - page); p < grid_first_; ++p) wanted.push_back(cells[size_t(p)]);
  thumbnails_->want(wanted);
}

void Browser::open_from_grid() {
  grid_ = false;
  changed_ = true;
  // Opening the picture already shown skips go(), so its pan is kept. If the chosen entry proves
  // to be no picture, the search goes on forward from it.
  if (grid_selected_ != current_ || !shown_) go(grid_selected_, +1, true);
}

void Browser::handle_grid_key(const BrowseEvent& event) {
  const int columns = screen_.grid().columns, page = screen_.grid().cells();
  switch (event.key) {
    case BrowseKey::Right: move_grid(+1); return;
    case BrowseKey::Left: move_grid(-1); return;
    case BrowseKey::Down: move_grid(+columns); return;
    case BrowseKey::Up: move_grid(-columns); return;
    case BrowseKey::PageDown: move_grid(+page); return;
    case BrowseKey::PageUp: move_grid(-page); return;
    // There are never more cells than entries, so a move by the entry count reaches the first or
    // last cell from anywhere.
    case BrowseKey::Home: move_grid(-int(entries_.size())); return;
    case BrowseKey::End: move_grid(+int(entries_.size())); return;
    case BrowseKey::Enter: open_from_grid(); return;
    case BrowseKey::Escape: toggle_grid(); return;
    case BrowseKey::F11: screen_.toggle_full_screen(); return;
    case BrowseKey::Character: break;
    default: return;
  }
  switch (small(event.character)) {
    case 'g': toggle_grid(); return;
    case 'q': quit_ = true; return;
    case 'f': screen_.toggle_full_screen(); return;
    default: return;
  }
}

void Browser::handle_grid_pointer(const BrowseEvent& event) {
  if (event.kind == Kind::Wheel) {
    const GridLayout layout = screen_.grid();
    const int count = int(grid_entries().size());
    const int top = grid_first_ - event.steps * layout.columns;
    // The top of the last full view, in whole rows: 50 cells in 6 columns make 9 rows, and with 4
    // rows in view the top stops at row 5, position 30. The selection does not move with the
    // wheel.
    const int last_top = std::max(0, (count + layout.columns - 1) / layout.columns - layout.rows) * layout.columns;
    grid_first_ = std::clamp(top, 0, last_top);
    request_thumbnails();
    changed_ = true;
    return;
  }
  if ((event.kind != Kind::Click && event.kind != Kind::DoubleClick) || !event.cell) return;
  const std::vector<size_t> cells = grid_entries();
  // The screen reports the cell within the view, so the scroll position is added: cell 5 with the
  // first at 12 is position 17. A click on the blank places after the last cell is ignored below.
  const size_t position = size_t(grid_first_ + *event.cell);
  if (position >= cells.size()) return;
  grid_selected_ = cells[position];
  changed_ = true;
  if (event.kind == Kind::DoubleClick) open_from_grid();
}

// ---- What is shown ----

std::string Browser::position_text() const {
  if (entries_.empty()) return {};
  size_t position = 0, count = 0;
  for (size_t i = 0; i < entries_.size(); ++i) {
    // The current entry is counted even if it is no picture, so it has a position of its own. With
    // five entries, entry 1 ruled out and entry 3 current, this gives "3 of 4"; the total falls as
    // the census rules out more.
    if (kinds_[i] == Census::Kind::NotPicture && i != current_) continue;
    ++count;
    if (i <= current_) position = count;
  }
  return std::to_string(position) + " of " + std::to_string(count);
}

std::vector<std::string> Browser::information() const {
  std::vector<std::string> lines;
  if (!shown_) return lines;
  const LoadedPicture& l = *shown_;
  const mavrok::Picture& p = l.picture;
  lines.push_back("name:        " + entry_name({l.path, false, l.page}));
  if (l.shown()) {
    const bool own = l.outcome == LoadedPicture::Outcome::OwnPixels;
    lines.push_back("type:        " + type_text(own ? l.recognition.type : p.type));
    lines.push_back(own ? "mode:        none shows it whole"
                        : "mode:        " + p.mode + " (" + std::string(mavrok::adapter_name(p.adapter)) + ")");
    lines.push_back(own ? "adapter:     none: decoded on the host side"
                        : "adapter:     " + std::string(mavrok::adapter_name(p.adapter)));
    std::string size = "size:        " + std::to_string(p.width) + " x " + std::to_string(p.height);
    if (!own)
      size += " on a " + std::to_string(p.screen_width) + " x " + std::to_string(p.screen_height) + " screen (" +
              std::to_string(p.monitor_width) + " x " + std::to_string(p.monitor_height) + " on the monitor)";
    lines.push_back(size);
    // A colour count of 0 stands for more than 256.
    lines.push_back("colours:     " + (l.colours ? std::to_string(l.colours) : std::string("more than 256")));
  }
  lines.push_back("reader:      " + l.reader);
  lines.push_back("recognition: " + l.recognition.description);
  lines.push_back("confidence:  " + std::string(mavrok::confidence_name(l.recognition.confidence)));
  lines.push_back("position:    " + position_text() + " in " + shown_path(l.path.parent_path().empty() ? "." : l.path.parent_path().string()));
  if (l.shown()) {
    const Size own{p.width, p.height};
    // A picture decoded on the host side has no modelled screen, so its own size serves as the
    // monitor size. For the others the picture's share of the screen is carried over to the
    // monitor, and the products are 64-bit so that they cannot overflow an int.
    const Size monitor = l.outcome == LoadedPicture::Outcome::OwnPixels
                             ? own
                             : Size{int(int64_t(p.width) * p.monitor_width / std::max(p.screen_width, 1)),
                                    int(int64_t(p.height) * p.monitor_height / std::max(p.screen_height, 1))};
    const Size at = shown_size(scale_, own, monitor, screen_.surface());
    const std::string kind = scale_.kind == ViewScale::Kind::Fit       ? "fit to the window"
                             : scale_.kind == ViewScale::Kind::Monitor ? "as the 4:3 monitor shows it"
                             : scale_.factor == 1                      ? "the mode's own pixels, 1:1"
                                                                       : std::to_string(scale_.factor) + "x";
    // The factors compare the shown size with the picture's own: 320 x 200 shown at 640 x 480
    // reads "640 x 480 (2.00 x 2.40)".
    lines.push_back("scale:       " + kind + ", " + std::to_string(at.w) + " x " + std::to_string(at.h) + " (" +
                    decimals(double(at.w) / std::max(own.w, 1)) + " x " + decimals(double(at.h) / std::max(own.h, 1)) +
                    ")");
  }
  return lines;
}

// Builds everything the screen draws from the present state and changes none of it. Pixels are
// passed by pointer, not copied, so shown_ must be held while the screen reads them.
Scene Browser::scene() const {
  Scene s;
  const std::string name = entries_.empty() ? "" : entry_name(entries_[current_]);
  s.note = note_;
  if (!note_.empty()) {
    const auto left = kNoteShown - (Clock::now() - note_since_);
    // Both counts have to be in the clock's unit for the ratio to hold. With 500 ms left the
    // opacity is 0.5; with more than 1000 ms left the clamp keeps it at 1.
    s.note_opacity = float(std::clamp(double(left.count()) / double(std::chrono::duration_cast<Clock::duration>(kNoteFading).count()), 0.0, 1.0));
  }
  s.title = display_title(name, note_);
  s.status = name + "  " + position_text();
  if (shown_ && shown_->shown()) {
    const mavrok::Picture& p = shown_->picture;
    s.picture = {shown_->id, p.width, p.height, &shown_->rgb};
    s.own = {p.width, p.height};
    // Adding half the divisor rounds to the nearest pixel: 33 lines of a 200-line screen on a
    // 240-line monitor are 39.6, so 40. The result is at least 1.
    s.monitor = {std::max(1, int((int64_t(p.width) * p.monitor_width + p.screen_width / 2) / std::max(p.screen_width, 1))),
                 std::max(1, int((int64_t(p.height) * p.monitor_height + p.screen_height / 2) / std::max(p.screen_height, 1)))};
    s.status += "  " + (shown_->outcome == LoadedPicture::Outcome::OwnPixels
                            ? std::string("own pixels")
                            : "mode " + p.mode + " " + std::string(mavrok::adapter_name(p.adapter)));
  } else if (shown_) {
    s.empty = name + ": " + shown_->problem;
  } else {
    s.empty = "no pictures to show";
  }
  s.scale = scale_;
  s.pan = pan_;
  if (info_) s.info = information();
  if (!note_.empty()) s.status += "  " + note_;
  if (grid_) {
    s.grid = true;
    const std::vector<size_t> cells = grid_entries();
    const GridLayout layout = screen_.grid();
    s.count = int(cells.size());
    s.first = grid_first_;
    const auto at = std::lower_bound(cells.begin(), cells.end(), grid_selected_);
    s.selected = int(at - cells.begin());
    for (int p = grid_first_; p < grid_first_ + layout.cells() && p < int(cells.size()); ++p) {
      const size_t i = cells[size_t(p)];
      GridCell cell;
      cell.name = entry_name(entries_[i]);
      // Until the store has an answer, the cell carries its name alone; an answer without a
      // thumbnail brings the reason to show in its place.
      if (const auto made = thumbnails_ ? thumbnails_->get(i) : nullptr) {
        if (made->thumbnail) cell.thumbnail = {made->id, made->thumbnail->width, made->thumbnail->height, &made->thumbnail->rgb};
        else cell.instead = made->why;
      }
      s.cells.push_back(std::move(cell));
    }
    // Replaces the status line built above for the picture, its note included; the note still
    // reaches the screen through s.note. The check keeps an empty grid, or a selection past the
    // last cell, from being indexed.
    s.status = "grid: " + std::to_string(s.selected + 1) + " of " + std::to_string(s.count) +
               (s.selected < int(cells.size()) ? "  " + entry_name(entries_[cells[size_t(s.selected)]]) : "");
  }
  return s;
}

}  // namespace host::browse
