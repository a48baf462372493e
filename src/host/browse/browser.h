#pragma once
#include <chrono>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "host/browse/browser_screen.h"
#include "host/browse/census.h"
#include "host/browse/folder.h"
#include "host/browse/loaded_picture.h"
#include "host/browse/picture_store.h"
#include "host/browse/thumbnail_store.h"
#include "host/common/messages.h"

// The picture browser of --view: the pictures of a folder (or of the files given), each on a
// modelled PC of its own, one after the other, with scales, information, a grid of thumbnails,
// PNG copies and a slide show. It decides everything; a BrowserScreen draws and listens.
namespace host::browse {

struct BrowseOptions {
  mavrok::RenderOptions render;          // type, mode and adapter given on the command line
  std::optional<double> slideshow_s;     // seconds a picture stays; none: until a key
  bool loop = false;                     // the slide show starts again after the last
  bool shuffle = false;                  // in a random order
  std::vector<uint8_t> keys;             // typed first (--keys), as DOS console bytes
  uint32_t seed = 0;                     // of the shuffle; 0: a random one
};

// The side of a thumbnail in the grid, in pixels.
inline constexpr int kThumbnailSize = 160;

// The overlay line stays this long, its last second fading.
inline constexpr std::chrono::milliseconds kNoteShown{4000}, kNoteFading{1000};

class Browser {
 public:
  Browser(BrowserScreen& screen, Messages& messages, BrowseOptions options);
  ~Browser();
  Browser(const Browser&) = delete;
  Browser& operator=(const Browser&) = delete;

  // Shows the listing from its start until the user ends (Esc, Q, the window closed) or, in a
  // slide show without --loop, until after the last picture.
  void run(Listing listing);

 private:
  using Clock = std::chrono::steady_clock;

  void open(Listing listing);
  void handle(const BrowseEvent& event);
  void handle_picture_key(const BrowseEvent& event);
  void handle_grid_key(const BrowseEvent& event);
  void handle_grid_pointer(const BrowseEvent& event);
  void woken();

  // Moves to the next picture from `from` (or from `from` itself) in `step` (+1, -1), passing
  // over what is no picture; answers false (the picture stays) when there is none that way.
  bool go(size_t from, int step, bool include_from = false);
  void show_entry(size_t i);
  void reload();
  void save();
  void toggle_grid();
  void open_from_grid();
  void move_grid(int by);
  void slide_on();
  void drop(const std::vector<std::string>& paths);

  void note(const std::string& text);
  void note_failure(const std::string& name, const std::string& text, bool named);
  Scene scene() const;
  std::vector<std::string> information() const;
  std::string position_text() const;
  int wait_ms() const;
  void request_thumbnails();

  // The entries in the grid (those not known to be no pictures), by entry index.
  std::vector<size_t> grid_entries() const;

  BrowserScreen& screen_;
  Messages& messages_;
  BrowseOptions options_;
  std::mt19937 random_;

  std::vector<Entry> entries_;
  std::vector<Census::Kind> kinds_;
  std::vector<bool> told_;  // its passing over is said on standard error
  std::unique_ptr<Census> census_;
  std::unique_ptr<PictureStore> store_;
  std::unique_ptr<ThumbnailStore> thumbnails_;

  size_t current_ = 0;
  std::shared_ptr<const LoadedPicture> shown_;
  ViewScale scale_;
  Offset pan_;
  bool info_ = false;
  bool grid_ = false;
  size_t grid_selected_ = 0;  // an entry index
  int grid_first_ = 0;        // the first grid position in view
  bool quit_ = false;
  bool changed_ = true;

  std::string note_;
  Clock::time_point note_since_{};
  std::optional<Clock::time_point> slide_due_;
  std::vector<BrowseEvent> typed_;  // --keys, first one last
};

}  // namespace host::browse
