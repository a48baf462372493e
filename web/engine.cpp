// The engine's doors for the web page's worker (embind): recognition, the picture as the
// modelled PC shows it, the DOS program's own conversion (key C), and the picture maker.
// Bytes come in where the worker put them in the engine's memory, pixels go out as RGBA for an
// ImageData.
#include <emscripten/bind.h>
#include <emscripten/emscripten.h>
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

// The worker copies a file into the engine's memory itself (one copy, not embind's byte by
// byte) and hands over where it lies.
std::span<const uint8_t> bytes_at(uintptr_t address, size_t size) {
  return {reinterpret_cast<const uint8_t*>(address), size};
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

val recognise(uintptr_t address, size_t size) {
  const mavrok::Recognition r = mavrok::recognise(bytes_at(address, size));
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

// The picture's pixels as RGBA, the alpha opaque: a word a pixel (wasm is little-endian, so the
// bytes lie R, G, B, A).
std::vector<uint32_t> rgba_of(const mavrok::Picture& p) {
  const size_t count = size_t(p.width) * size_t(p.height);
  const auto word = [](uint8_t r, uint8_t g, uint8_t b) { return r | uint32_t(g) << 8 | uint32_t(b) << 16 | 0xff000000u; };
  std::vector<uint32_t> rgba(count);
  if (p.indexed()) {
    std::array<uint32_t, 256> colours;
    colours.fill(word(0, 0, 0));
    for (size_t i = 0; i < p.palette.size() && i < colours.size(); ++i)
      colours[i] = word(p.palette[i].r, p.palette[i].g, p.palette[i].b);
    for (size_t i = 0; i < count; ++i) rgba[i] = colours[p.pixels[i]];
  } else {
    for (size_t i = 0; i < count; ++i) rgba[i] = word(p.pixels[3 * i], p.pixels[3 * i + 1], p.pixels[3 * i + 2]);
  }
  return rgba;
}

// options: {type, mode, adapter, wholeScreen}; what is not given as recognised.
val render(uintptr_t address, size_t size, const val& options) {
  mavrok::RenderOptions o;
  o.type = int_field(options, "type");
  o.mode = string_field(options, "mode");
  o.adapter = adapter_field(options);
  o.whole_screen = options["wholeScreen"].as<bool>();
  const double start = emscripten_get_now();
  const mavrok::Result<mavrok::Picture> picture = mavrok::render(bytes_at(address, size), o);
  const double rendered = emscripten_get_now() - start;
  if (!picture) return failure(picture.error());
  const std::vector<uint32_t> rgba = rgba_of(*picture);
  val out = val::object();
  out.set("ok", true);
  out.set("width", picture->width);
  out.set("height", picture->height);
  out.set("rgba", uint8_array(reinterpret_cast<const uint8_t*>(rgba.data()), rgba.size() * 4));
  out.set("colours", int(picture->palette.size()));
  out.set("screenWidth", picture->screen_width);
  out.set("screenHeight", picture->screen_height);
  out.set("monitorWidth", picture->monitor_width);
  out.set("monitorHeight", picture->monitor_height);
  out.set("type", picture->type);
  out.set("mode", picture->mode);
  out.set("adapter", std::string(mavrok::adapter_name(picture->adapter)));
  out.set("warning", picture->warning);
  out.set("renderMs", rendered);  // the library's render() alone, as bench/timer/render_timer times it natively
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

// The host file that DOS lists as dos_name in the directory (the source itself when the
// conversion into its own type replaced it).
std::optional<fs::path> host_file_named(const fs::path& directory, const std::string& dos_name) {
  platform::dos::HostDirectories directories(directory);
  if (const std::vector<platform::dos::NamedEntry>* entries = directories.entries(directory)) {
    for (const platform::dos::NamedEntry& e : *entries)
      if (e.dos_name.to_string() == dos_name) return directory / e.host_name;
  }
  return std::nullopt;
}

std::string said_text(const std::vector<host::Said>& said, std::initializer_list<host::Said::Kind> kinds) {
  std::string text;
  for (const host::Said& s : said)
    if (std::find(kinds.begin(), kinds.end(), s.kind) != kinds.end()) text += (text.empty() ? "" : "; ") + s.text;
  return text;
}

// What the DOS program converted the picture into, by the reporter's word: "" when nothing.
std::string converted_into(const std::vector<host::Said>& said) {
  const std::string prefix = "converted into ";
  for (const host::Said& s : said)
    if (s.kind == host::Said::Kind::Done && s.text.starts_with(prefix)) return s.text.substr(prefix.size());
  return "";
}

// The DOS program shows the file (its words: NAME TYPE MODE 0 TARGET, without waiting) and
// converts the shown screen into the target type, as the key C does: the file its writer saved.
// options: {name, type, mode, adapter, target}.
val convert_picture(uintptr_t address, size_t size, const val& options) {
  const std::optional<int> type = int_field(options, "type");
  const std::optional<std::string> mode = string_field(options, "mode");
  const std::optional<int> target = int_field(options, "target");
  if (!type || !mode || !target) return failure("refused", "a conversion needs the type, the mode and the target type");
  const platform::Profile profile = platform::Profile(int(adapter_field(options).value_or(mavrok::Adapter::Svga)));
  const host::ScratchDirectory dir("mavrok-convert");
  if (dir.path().empty()) return failure("failed", "no scratch directory can be made here");
  const std::string entry =
      entry_name(string_field(options, "name").value_or("PICTURE" + frontend::type_table()[size_t(std::clamp(*type, 0, 7))]));
  if (!host::write_whole_file(dir.path() / entry, bytes_at(address, size))) return failure("failed", "cannot write " + entry);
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

  const std::string dos_target = converted_into(said);
  if (dos_target.empty()) {
    const std::string why = said_text(said, {host::Said::Kind::Failure, host::Said::Kind::Done});
    return failure("failed", why.empty() ? collected.text() : why);
  }
  const std::optional<fs::path> file = host_file_named(dir.path(), dos_target);
  const std::optional<std::vector<uint8_t>> written = file ? host::read_file(*file) : std::nullopt;
  if (!written) return failure("failed", "the converted file cannot be read back");
  val out = val::object();
  out.set("ok", true);
  out.set("bytes", uint8_array(written->data(), written->size()));
  out.set("name", file->filename().string());
  out.set("dosName", dos_target);
  // A picture shown only in part is converted as shown; what the reader said comes along.
  out.set("warning", said_text(said, {host::Said::Kind::Warning, host::Said::Kind::Failure}));
  return out;
}

val convert(uintptr_t address, size_t size, const val& options) {
  try {
    return convert_picture(address, size, options);
  } catch (const std::exception& e) {
    return failure("internal", std::string("internal error: ") + e.what());
  }
}

// rgba: the browser's decoding, not premultiplied; options: {name, type, mode, adapter, fit,
// dither}. Transparent pixels are laid over black, as the command line's maker does.
val make(uintptr_t address, size_t size, int width, int height, const val& options) {
  if (width <= 0 || height <= 0 || width > host::kMaxImportSide || height > host::kMaxImportSide ||
      uint64_t(width) * uint64_t(height) > host::kMaxImportPixels) {
    return failure("refused", "not made: the picture is too large (" + std::to_string(width) + " x " +
                                  std::to_string(height) + " pixels; at most " + std::to_string(host::kMaxImportSide) +
                                  " on a side and 8192 x 8192 in all)");
  }
  const size_t count = size_t(width) * size_t(height);
  if (size != count * 4) return failure("refused", "the pixels do not fill the picture");
  const std::span<const uint8_t> rgba = bytes_at(address, size);
  mavrok::Image image{width, height, std::vector<uint8_t>(count * 3)};
  for (size_t i = 0; i < count; ++i) {
    const unsigned a = rgba[4 * i + 3];
    for (size_t c = 0; c < 3; ++c) image.rgb[3 * i + c] = uint8_t((rgba[4 * i + c] * a + 127) / 255);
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
