#include <map>

#include "frontend/mavrok.h"
#include "host/make/import.h"
#include "host/make/make.h"

namespace host {

namespace fs = std::filesystem;

namespace {

// Makes one picture of a modern picture file; answers whether it was written.
// The file's lines go to the fitting step as they are decoded: the picture is never held whole.
bool make_one(MakeSession& job, const fs::path& image, const MadeFile& file) {
  const display::ModeGeometry& g = *job.plan.geometry;
  ScreenFitter fitter(job.plan.request.fit, g.width, g.lines);
  if (const std::string why = import_rows_file(image, fitter); !why.empty()) {
    job.messages.failure(image.string(), "not made: " + why);
    return false;
  }
  return make_picture(job, fitter.screen(), image.string(), file);
}

}  // namespace

void make_pictures(const MakePlan& plan, std::span<const fs::path> images, Display* display, bool wait_for_keys,
                   Messages& messages) {
  MakeSession job{plan, display, wait_for_keys, messages, {plan.request.keys.begin(), plan.request.keys.end()}};
  const std::string extension = frontend::type_table()[size_t(plan.request.type)];
  std::map<std::string, fs::path> made;  // by the file's name in capitals (DOS names have no case), in this run
  for (const fs::path& image : images) {
    const MadeFile file = made_file(image, extension);
    const std::string name = file.host_name.empty() ? file.dos_name : file.host_name;
    std::string key = name;
    for (char& c : key) c = char(std::toupper(static_cast<unsigned char>(c)));
    if (auto earlier = made.find(key); earlier != made.end()) {
      messages.failure(image.string(),
                       "not made: " + name + " is already made from " + earlier->second.string() + " in this run");
      continue;
    }
    if (make_one(job, image, file)) made.emplace(key, image);
  }
}

}  // namespace host
