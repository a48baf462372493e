// The library's calls for the web page's worker (embind): recognition, the picture as the
// modelled PC shows it, the DOS program's own conversion (key C), and the picture maker; nothing
// here but the library's public API (include/mavrok/). Bytes come in where the worker put them in the engine's memory, pixels go out as RGBA for an
// ImageData.
#include <emscripten/bind.h>
#include <emscripten/emscripten.h>
#include <emscripten/val.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "mavrok/mavrok.hpp"

namespace {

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
  for (size_t i = 0; i < list.size(); ++i) out.set(i, list[i]);
  return out;
}

val failure(std::string_view kind, const std::string& message) {
  val out = val::object();
  out.set("ok", false);
  out.set("kind", std::string(kind));
  out.set("message", message);
  return out;
}

val failure(const mavrok::Error& error) { return failure(mavrok::error_kind_name(error.kind), error.message); }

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

val made(const mavrok::Made& made) {
  val out = val::object();
  out.set("ok", true);
  out.set("bytes", uint8_array(made.bytes.data(), made.bytes.size()));
  out.set("name", made.name);
  out.set("warning", made.warning);
  return out;
}

// The DOS program shows the file and converts the shown screen into the target type, as its key
// C does. options: {name, type, mode, adapter, target}; type, mode and adapter as recognised
// where not given.
val convert(uintptr_t address, size_t size, const val& options) {
  mavrok::ConvertOptions o;
  o.type = int_field(options, "type");
  o.mode = string_field(options, "mode");
  o.adapter = adapter_field(options);
  o.target = int_field(options, "target").value_or(3);
  o.name = string_field(options, "name").value_or("picture");
  const mavrok::Result<mavrok::Made> converted = mavrok::convert(bytes_at(address, size), o);
  return converted ? made(*converted) : failure(converted.error());
}

val make_picture(uintptr_t address, size_t size, int width, int height, const val& options) {
  const size_t count = size_t(std::max(width, 0)) * size_t(std::max(height, 0));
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
  const mavrok::Result<mavrok::Made> result = mavrok::make_image(image, o);
  return result ? made(*result) : failure(result.error());
}

// rgba: the browser's decoding, not premultiplied; options: {name, type, mode, adapter, fit,
// dither}. Transparent pixels are laid over black, as the command line's maker does.
val make(uintptr_t address, size_t size, int width, int height, const val& options) {
  try {
    return make_picture(address, size, width, height, options);
  } catch (const std::bad_alloc&) {
    return failure("refused", "not made: the picture is too large for the browser's memory");
  }
}

val formats() {
  val out = val::array();
  int at = 0;
  for (const mavrok::Format& f : mavrok::formats()) {
    val format = val::object();
    format.set("type", f.type);
    format.set("tag", std::string(f.tag));
    format.set("name", std::string(f.name));
    format.set("extension", std::string(f.extension));
    out.set(at++, format);
  }
  return out;
}

// The mode words the adapter sets, each with its description: [{word, text}].
val modes(const std::string& adapter_name) {
  val out = val::array();
  int at = 0;
  for (const mavrok::ModeWord& m : mavrok::modes(mavrok::adapter_named(adapter_name).value_or(mavrok::Adapter::Svga))) {
    val mode = val::object();
    mode.set("word", m.word);
    mode.set("text", m.description);
    out.set(at++, mode);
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
