#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/browse/folder.h"
#include "mavrok/mavrok.hpp"

// One file as the browser shows it: recognised, shown on a modelled PC of its own in the type,
// mode and adapter that recognition gives (or those the options give), or, where no mode shows
// it whole, decoded from its own pixels; and what went wrong where nothing can be shown.
namespace host::browse {

struct LoadedPicture {
  enum class Outcome {
    Shown,        // as the modelled PC shows it
    OwnPixels,    // no mode shows it whole: decoded on the host side
    NotAPicture,  // none of the six formats
    Failed,       // unreadable, or the reader refused it
  };
  std::filesystem::path path;
  int page = 0;  // of a DCX file; 0: the whole file
  Outcome outcome = Outcome::Failed;
  mavrok::Recognition recognition;
  mavrok::Picture picture;   // Shown and OwnPixels
  std::vector<uint8_t> rgb;  // the picture's pixels as RGB
  int colours = 0;           // the colours the picture shows, counted up to 256; 0: more
  std::string reader;        // what the reader answered, as the information overlay says it
  std::string problem;       // why nothing is shown, or the warning for what is; "" when fine
  uint64_t id = 0;           // a number of its own, for the screens' textures

  bool shown() const { return outcome == Outcome::Shown || outcome == Outcome::OwnPixels; }
};

std::shared_ptr<const LoadedPicture> load_picture(const Entry& entry, const mavrok::RenderOptions& options = {});

// What recognition says of the entry (a DCX file's page from its bytes).
mavrok::Recognition recognise_entry(const Entry& entry);

// The picture's pixels as RGB, three bytes a pixel.
std::vector<uint8_t> rgb_pixels(const mavrok::Picture& picture);

// A thumbnail of the file (as --thumbnail makes it: 4:3, within size x size), RGB; nullopt with
// the reason in *why when the file shows nothing.
struct Thumbnail {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
};
std::optional<Thumbnail> make_thumbnail(const Entry& entry, int size,
                                        const mavrok::RenderOptions& options, std::string* why);

}  // namespace host::browse
