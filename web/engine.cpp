// The engine's doors for the web page's worker (embind): recognition, the picture as the
// modelled PC shows it, the DOS program's own conversion (key C), and the picture maker.
// Bytes come in as Uint8Array (taken as std::string), pixels go out as RGBA for an ImageData.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "frontend/mavrok.h"
#include "host/common/messages.h"
#include "host/common/scratch_directory.h"
#include "host/common/whole_file.h"
#include "host/make/import.h"
#include "host/recognition/mode_words.h"
#include "host/verdict/run_reporter.h"
#include "mavrok/mavrok.hpp"
#include "platform/bios/bios_modes.h"
#include "platform/dos/names.h"
#include "platform/machine.h"

namespace {

namespace fs = std::filesystem;
using emscripten::val;

std::span<const uint8_t> bytes_of(const std::string& bytes) {
  return {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
}

val uint8_array(const uint8_t* data, size_t size) {
  return val::global("Uint8Array").new_(emscripten::typed_memory_view(size, data));
}

val strings(const std::vector<std::string>& list) {
  val out = val::array();
  for (const std::string& s : list) out.call<void>("push", s);
  return out;
}

val failure(std::string_view kind, const std::string& message) {
  val out = val::object();
  out.set("ok", false);
  out.set("kind", std::string(kind));
  out.set("message", message);
  return out;
}

std::string_view kind_name(mavrok::Error::Kind kind) {
  switch (kind) {
    case mavrok::Error::Kind::NotAPicture: return "not-a-picture";
    case mavrok::Error::Kind::Unreadable: return "unreadable";
    case mavrok::Error::Kind::Refused: return "refused";
    case mavrok::Error::Kind::Failed: return "failed";
    case mavrok::Error::Kind::Internal: return "internal";
  }
  return "internal";
}

val failure(const mavrok::Error& error) { return failure(kind_name(error.kind), error.message); }

std::optional<std::string> string_field(const val& options, const char* name) {
  const val v = options[name];
  if (v.isUndefined() || v.isNull()) return std::nullopt;
  std::string s = v.as<std::string>();
  if (s.empty()) return std::nullopt;
  return s;
}

std::optional<int> int_field(const val& options, const char* name) {
  const val v = options[name];
  if (v.isUndefined() || v.isNull()) return std::nullopt;
  return v.as<int>();
}

std::optional<mavrok::Adapter> adapter_field(const val& options) {
  const std::optional<std::string> name = string_field(options, "adapter");
  return name ? mavrok::adapter_named(*name) : std::nullopt;
}

val recognise(const std::string& bytes) {
  const mavrok::Recognition r = mavrok::recognise(bytes_of(bytes));
  val out = val::object();
  out.set("placed", r.placed);
  out.set("type", r.type);
  out.set("mode", r.mode);
  out.set("adapter", std::string(mavrok::adapter_name(r.adapter)));
  out.set("confidence", std::string(mavrok::confidence_name(r.confidence)));
  out.set("equallyFitting", strings(r.equally_fitting));
  out.set("showingWhole", strings(r.showing_whole));
  out.set("description", r.description);
  if (r.area) {
    val area = val::object();
    area.set("x", r.area->x);
    area.set("y", r.area->y);
    area.set("width", r.area->width);
    area.set("height", r.area->height);
    out.set("area", area);
  }
  return out;
}

// The picture's pixels as RGBA, the alpha opaque.
std::vector<uint8_t> rgba_of(const mavrok::Picture& p) {
  const size_t count = size_t(p.width) * size_t(p.height);
  std::vector<uint8_t> rgba(count * 4, 255);
  if (p.indexed()) {
    std::array<mavrok::Rgb, 256> colours{};
    std::copy_n(p.palette.begin(), std::min<size_t>(p.palette.size(), 256), colours.begin());
    for (size_t i = 0; i < count; ++i) {
      const mavrok::Rgb c = colours[p.pixels[i]];
      rgba[4 * i] = c.r, rgba[4 * i + 1] = c.g, rgba[4 * i + 2] = c.b;
    }
  } else {
    for (size_t i = 0; i < count; ++i) std::copy_n(&p.pixels[3 * i], 3, &rgba[4 * i]);
  }
  return rgba;
}

// options: {type, mode, adapter, wholeScreen}; what is not given as recognised.
val render(const std::string& bytes, const val& options) {
  mavrok::RenderOptions o;
  o.type = int_field(options, "type");
  o.mode = string_field(options, "mode");
  o.adapter = adapter_field(options);
  o.whole_screen = options["wholeScreen"].as<bool>();
  const mavrok::Result<mavrok::Picture> picture = mavrok::render(bytes_of(bytes), o);
  if (!picture) return failure(picture.error());
  const std::vector<uint8_t> rgba = rgba_of(*picture);
  val out = val::object();
  out.set("ok", true);
  out.set("width", picture->width);
  out.set("height", picture->height);
  out.set("rgba", uint8_array(rgba.data(), rgba.size()));
  out.set("colours", int(picture->palette.size()));
  out.set("screenWidth", picture->screen_width);
  out.set("screenHeight", picture->screen_height);
  out.set("monitorWidth", picture->monitor_width);
  out.set("monitorHeight", picture->monitor_height);
  out.set("type", picture->type);
  out.set("mode", picture->mode);
  out.set("adapter", std::string(mavrok::adapter_name(picture->adapter)));
  out.set("warning", picture->warning);
  return out;
}

// A caller's file name as an entry of the scratch directory.
std::string entry_name(const std::string& name) {
  std::string entry = fs::path(name).filename().string();
  if (entry.empty() || entry == "." || entry == "..") entry = "PICTURE";
  return entry;
}

std::string dos_name_in(const fs::path& directory, const std::string& host_name) {
  platform::dos::HostDirectories directories(directory);
  if (const std::vector<platform::dos::NamedEntry>* entries = directories.entries(directory)) {
    for (const platform::dos::NamedEntry& e : *entries)
      if (e.host_name == host_name) return e.dos_name.to_string();
  }
  return "";
}

// The host file of the directory other than `source` that DOS lists as dos_name; else the
// source itself when DOS lists it so (a conversion into the file's own type replaces it).
std::optional<fs::path> host_file_named(const fs::path& directory, const std::string& dos_name) {
  platform::dos::HostDirectories directories(directory);
  if (const std::vector<platform::dos::NamedEntry>* entries = directories.entries(directory)) {
    for (const platform::dos::NamedEntry& e : *entries)
      if (e.dos_name.to_string() == dos_name) return directory / e.host_name;
  }
  return std::nullopt;
}

std::string said_text(const std::vector<host::Said>& said, host::Said::Kind kind) {
  std::string text;
  for (const host::Said& s : said)
    if (s.kind == kind) text += (text.empty() ? "" : "; ") + s.text;
  return text;
}

// The DOS program shows the file (its words: NAME TYPE MODE 0 TARGET, without waiting) and
// converts the shown screen into the target type, as the key C does: the file its writer saved.
// options: {name, type, mode, adapter, target}.
val convert(const std::string& bytes, const val& options) {
  const std::optional<int> type = int_field(options, "type");
  const std::optional<std::string> mode = string_field(options, "mode");
  const std::optional<int> target = int_field(options, "target");
  if (!type || !mode || !target) return failure("refused", "a conversion needs the type, the mode and the target type");
  const platform::Profile profile = platform::Profile(int(adapter_field(options).value_or(mavrok::Adapter::Svga)));
  const host::ScratchDirectory dir("mavrok-convert");
  if (dir.path().empty()) return failure("failed", "no scratch directory can be made here");
  const std::string entry = entry_name(string_field(options, "name").value_or("PICTURE"));
  if (!host::write_whole_file(dir.path() / entry, bytes_of(bytes))) return failure("failed", "cannot write " + entry);
  const std::string dos_name = dos_name_in(dir.path(), entry);
  if (dos_name.empty()) return failure("failed", "DOS cannot see this file");

  platform::MachineOptions machine_options = platform::Machine::options_for(profile);
  machine_options.dos_root = dir.path();
  platform::Machine pc(machine_options);
  frontend::TextOut collected;
  std::vector<host::Said> said;
  host::Messages messages(collected, false);
  messages.keep_in(&said);
  host::RunReporter reporter(messages, profile, dir.path());
  frontend::RunOptions run;
  run.console = &collected;
  run.errors = &collected;
  run.batch = true;
  run.report = &reporter;
  frontend::run_program(pc, {dos_name, std::to_string(*type), *mode, "0", std::to_string(*target)}, run);

  const std::string failures = said_text(said, host::Said::Kind::Failure);
  const std::string done = said_text(said, host::Said::Kind::Done);
  const std::string prefix = "converted into ";
  if (!failures.empty() || !done.starts_with(prefix)) {
    return failure("failed", failures.empty() ? collected.text() + done : failures);
  }
  const std::optional<fs::path> file = host_file_named(dir.path(), done.substr(prefix.size()));
  const std::optional<std::vector<uint8_t>> written = file ? host::read_file(*file) : std::nullopt;
  if (!written) return failure("failed", "the converted file cannot be read back");
  val out = val::object();
  out.set("ok", true);
  out.set("bytes", uint8_array(written->data(), written->size()));
  out.set("name", file->filename().string());
  out.set("dosName", done.substr(prefix.size()));
  out.set("warning", said_text(said, host::Said::Kind::Warning));
  return out;
}

// rgba: the browser's decoding, not premultiplied; options: {name, type, mode, adapter, fit,
// dither}. Transparent pixels are laid over black, as the command line's maker does.
val make(const std::string& rgba, int width, int height, const val& options) {
  if (width <= 0 || height <= 0 || width > host::kMaxImportSide || height > host::kMaxImportSide ||
      uint64_t(width) * uint64_t(height) > host::kMaxImportPixels) {
    return failure("refused", "not made: the picture is too large (" + std::to_string(width) + " x " +
                                  std::to_string(height) + " pixels; at most " + std::to_string(host::kMaxImportSide) +
                                  " on a side and 8192 x 8192 in all)");
  }
  const size_t count = size_t(width) * size_t(height);
  if (rgba.size() != count * 4) return failure("refused", "the pixels do not fill the picture");
  mavrok::Image image{width, height, std::vector<uint8_t>(count * 3)};
  for (size_t i = 0; i < count; ++i) {
    const unsigned a = uint8_t(rgba[4 * i + 3]);
    for (size_t c = 0; c < 3; ++c) image.rgb[3 * i + c] = uint8_t((uint8_t(rgba[4 * i + c]) * a + 127) / 255);
  }
  mavrok::MakeOptions o;
  o.type = int_field(options, "type").value_or(3);
  o.mode = string_field(options, "mode").value_or("");
  o.adapter = adapter_field(options).value_or(mavrok::Adapter::Svga);
  const std::string fit = string_field(options, "fit").value_or("scale");
  o.fit = fit == "none" ? mavrok::Fit::None : fit == "stretch" ? mavrok::Fit::Stretch : mavrok::Fit::Scale;
  o.dither = string_field(options, "dither").value_or("diffusion") == "none" ? mavrok::Dither::None
                                                                             : mavrok::Dither::Diffusion;
  o.name = string_field(options, "name").value_or("picture");
  const mavrok::Result<mavrok::Made> made = mavrok::make_image(image, o);
  if (!made) return failure(made.error());
  val out = val::object();
  out.set("ok", true);
  out.set("bytes", uint8_array(made->bytes.data(), made->bytes.size()));
  out.set("name", made->name);
  out.set("warning", made->warning);
  return out;
}

val formats() {
  val out = val::array();
  for (const mavrok::Format& f : mavrok::formats()) {
    val format = val::object();
    format.set("type", f.type);
    format.set("tag", std::string(f.tag));
    format.set("name", std::string(f.name));
    format.set("extension", std::string(f.extension));
    out.call<void>("push", format);
  }
  return out;
}

// The mode words the adapter sets, each with its description: [{word, text}].
val modes(const std::string& adapter_name) {
  const std::optional<mavrok::Adapter> adapter = mavrok::adapter_named(adapter_name);
  const platform::Profile profile = platform::Profile(int(adapter.value_or(mavrok::Adapter::Svga)));
  std::vector<std::string> words;
  for (const platform::BiosMode& m : platform::bios_modes(profile))
    if (m.number < 256) words.push_back(std::to_string(m.number));
  if (profile == platform::Profile::Svga)
    for (int n = 256; n <= 262; ++n) words.push_back(std::to_string(n));
  if (profile == platform::Profile::Hercules) words.push_back("HG");
  val out = val::array();
  for (const std::string& word : words) {
    val mode = val::object();
    mode.set("word", word);
    mode.set("text", host::mode_text(word));
    out.call<void>("push", mode);
  }
  return out;
}

std::string version() { return std::string(mavrok::version()); }

}  // namespace

EMSCRIPTEN_BINDINGS(mavrok) {
  emscripten::function("recognise", &recognise);
  emscripten::function("render", &render);
  emscripten::function("convert", &convert);
  emscripten::function("make", &make);
  emscripten::function("formats", &formats);
  emscripten::function("modes", &modes);
  emscripten::function("version", &version);
}
