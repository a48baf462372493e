// The C interface over the C++ one. Every object handed out sits behind a header that knows how
// to destroy it, so that one function frees them all.
#include <cstdlib>
#include <cstring>
#include <new>

#include "mavrok/mavrok.h"
#include "mavrok/mavrok.hpp"

// The handle behind the recognition accessors. The names are kept as strings here so that the
// accessors can return pointers that last as long as the handle.
struct mavrok_recognition {
  mavrok::Recognition value;
  std::string adapter, confidence;
};
// The picture handle; as with the recognition, what its accessors return points into it and ends
// with it.
struct mavrok_picture {
  mavrok::Picture value;
  std::string adapter;
  std::vector<uint8_t> palette;  // RGB triples
};

namespace {

// The alignment pads the single pointer to 16 bytes, so what follows the header is itself aligned
// to 16.
struct alignas(16) Header {
  void (*destroy)(Header*);
};

// The value must start exactly sizeof(Header) bytes in, because mavrok_free finds the header by
// stepping back from the value. That holds for a T whose alignment is at most 16.
template <class T>
struct Owned {
  Header header;
  T value;
};
// Both ways of handing out, Owned and the malloc block, count on this distance between header and
// object.
static_assert(sizeof(Header) == 16);

// Moves the value into a new Owned and returns the address of the value, not of the block. The
// lambda without captures becomes a plain function pointer that remembers T, so the caller can
// free the object without knowing its type. Returns nullptr when the block can't be allocated.
template <class T>
T* hand_out(T&& value) {
  auto* owned = new (std::nothrow) Owned<T>{{[](Header* h) { delete reinterpret_cast<Owned<T>*>(h); }}, std::move(value)};
  return owned ? &owned->value : nullptr;
}

// A block of bytes (a string with its terminator) behind a header, from malloc.
void* hand_out_bytes(const void* data, size_t size, bool terminated) {
  // An empty block without a terminator still gets one byte, so the returned pointer lies inside
  // the allocation. For "abc" with its terminator the request is 16 + 3 + 1 = 20 bytes.
  auto* header = static_cast<Header*>(std::malloc(sizeof(Header) + size + (terminated ? 1 : 0) + (size == 0)));
  if (!header) return nullptr;
  // Memory from malloc must go back through free, while Owned objects go through delete; the
  // stored function keeps the two apart.
  header->destroy = [](Header* h) { std::free(h); };
  char* bytes = reinterpret_cast<char*>(header + 1);
  // An empty vector may give a null data pointer, which memcpy must not receive even for zero
  // bytes.
  if (size) std::memcpy(bytes, data, size);
  if (terminated) bytes[size] = '\0';
  return bytes;
}

char* hand_out_string(const std::string& s) { return static_cast<char*>(hand_out_bytes(s.data(), s.size(), true)); }

// Translates the C++ error kind. Internal leaves the switch and shares the final return with any
// value that has no case.
mavrok_status status_of(const mavrok::Error& e) {
  switch (e.kind) {
    case mavrok::Error::Kind::NotAPicture: return MAVROK_NOT_A_PICTURE;
    case mavrok::Error::Kind::Unreadable: return MAVROK_UNREADABLE;
    case mavrok::Error::Kind::Refused: return MAVROK_REFUSED;
    case mavrok::Error::Kind::Failed: return MAVROK_FAILED;
    case mavrok::Error::Kind::Internal: break;
  }
  return MAVROK_INTERNAL;
}

// The message is optional: a caller may pass a null error. When there is no memory for the text,
// *error becomes null but the status still tells of the failure.
mavrok_status fail(mavrok_status status, const std::string& message, char** error) {
  if (error) *error = hand_out_string(message);
  return status;
}

mavrok_status invalid(const char* what, char** error) { return fail(MAVROK_INVALID, what, error); }

// Runs the body, turning anything thrown into MAVROK_INTERNAL.
template <class Body>
mavrok_status guarded(char** error, Body body) {
  // Cleared before the body runs, so after a success the caller finds null there and not an old
  // message.
  if (error) *error = nullptr;
  try {
    return body();
  } catch (const std::bad_alloc&) { return fail(MAVROK_INTERNAL, "out of memory", error); } catch (const std::exception& e) {
    return fail(MAVROK_INTERNAL, std::string("internal error: ") + e.what(), error);
  }
}

// Takes over the recognition, works out the names that the accessors return, and moves the whole
// into a block the caller frees. From the first line on r is moved from, so the names are read
// from handle.value.
mavrok_status hand_out_recognition(mavrok::Recognition&& r, mavrok_recognition** out, char** error) {
  mavrok_recognition handle{std::move(r), {}, {}};
  handle.adapter = std::string(mavrok::adapter_name(handle.value.adapter));
  handle.confidence = std::string(mavrok::confidence_name(handle.value.confidence));
  *out = hand_out(std::move(handle));
  return *out ? MAVROK_OK : fail(MAVROK_INTERNAL, "out of memory", error);
}

// The one way by which pictures leave the library: rendering, thumbnails and the monitor view all
// end here, so each result is a handle of its own, freed separately from the picture it came from.
mavrok_status hand_out_picture(mavrok::Picture&& p, mavrok_picture** out, char** error) {
  mavrok_picture handle{std::move(p), {}, {}};
  handle.adapter = std::string(mavrok::adapter_name(handle.value.adapter));
  // Flattened to bytes because the C side reads plain triples: colour i starts at byte 3 * i.
  for (const mavrok::Rgb& c : handle.value.palette) handle.palette.insert(handle.palette.end(), {c.r, c.g, c.b});
  *out = hand_out(std::move(handle));
  return *out ? MAVROK_OK : fail(MAVROK_INTERNAL, "out of memory", error);
}

// Either passes the error's kind and message on or hands out the picture; *out is written only in
// the second case.
mavrok_status rendered(mavrok::Result<mavrok::Picture>&& result, mavrok_picture** out, char** error) {
  if (!result) return fail(status_of(result.error()), result.error().message, error);
  return hand_out_picture(std::move(*result), out, error);
}

// Fields left unset stay at the defaults of RenderOptions, and a null o leaves all of them so.
// *valid turns false only for an adapter name that adapter_named doesn't know; the callers must
// check it before they render.
mavrok::RenderOptions render_options(const mavrok_render_options* o, bool* valid) {
  mavrok::RenderOptions options;
  *valid = true;
  if (!o) return options;
  // Type 0 is a value that can be asked for, so a negative number stands for "not given".
  if (o->type >= 0) options.type = o->type;
  if (o->mode) options.mode = o->mode;
  if (o->adapter) {
    options.adapter = mavrok::adapter_named(o->adapter);
    *valid = options.adapter.has_value();
  }
  options.whole_screen = o->whole_screen != 0;
  return options;
}

}  // namespace

extern "C" {

const char* mavrok_version(void) {
  // Built once and kept until the program ends, so the returned pointer stays valid and must not
  // be passed to mavrok_free.
  static const std::string text(mavrok::version());
  return text.c_str();
}

// Frees handles, strings and byte blocks alike. The pointer must be the very one that was handed
// out: one from an accessor, such as the pixels or a mode name, has no header before it.
void mavrok_free(void* object) {
  if (!object) return;
  Header* header = static_cast<Header*>(object) - 1;
  header->destroy(header);
}

mavrok_status mavrok_recognise(const uint8_t* bytes, size_t size, mavrok_recognition** out, char** error) {
  return guarded(error, [&] {
    // A null pointer with size 0 passes as an empty file; only null with a size above 0 is
    // refused.
    if (!out || (!bytes && size)) return invalid("no bytes or no place for the answer", error);
    return hand_out_recognition(mavrok::recognise({bytes, size}), out, error);
  });
}

mavrok_status mavrok_recognise_file(const char* path, mavrok_recognition** out, char** error) {
  return guarded(error, [&] {
    if (!out || !path) return invalid("no path or no place for the answer", error);
    return hand_out_recognition(mavrok::recognise_file(path), out, error);
  });
}

// These accessors accept a null handle and answer with a neutral value: 0, -1 for the type, or "".
// The strings belong to the handle and must not be freed by the caller.
int mavrok_recognition_placed(const mavrok_recognition* r) { return r && r->value.placed; }
int mavrok_recognition_type(const mavrok_recognition* r) { return r ? r->value.type : -1; }
const char* mavrok_recognition_mode(const mavrok_recognition* r) { return r ? r->value.mode.c_str() : ""; }
const char* mavrok_recognition_adapter(const mavrok_recognition* r) { return r ? r->adapter.c_str() : ""; }
const char* mavrok_recognition_confidence(const mavrok_recognition* r) { return r ? r->confidence.c_str() : ""; }
const char* mavrok_recognition_description(const mavrok_recognition* r) {
  return r ? r->value.description.c_str() : "";
}

int mavrok_recognition_damaged(const mavrok_recognition* r) { return r && r->value.damaged ? 1 : 0; }

// The -1 and the null pointers are what render_options reads as "not given", so passing these
// defaults equals passing no options.
mavrok_render_options mavrok_render_defaults(void) { return {-1, nullptr, nullptr, 0}; }

mavrok_status mavrok_render(const uint8_t* bytes, size_t size, const mavrok_render_options* options,
                            mavrok_picture** out, char** error) {
  return guarded(error, [&] {
    bool valid = false;
    // Read before the arguments are checked, which is harmless as a null options is allowed; an
    // unknown adapter is reported only after the missing arguments.
    const mavrok::RenderOptions o = render_options(options, &valid);
    if (!out || (!bytes && size)) return invalid("no bytes or no place for the answer", error);
    if (!valid) return invalid("no adapter of that name", error);
    return rendered(mavrok::render({bytes, size}, o), out, error);
  });
}

mavrok_status mavrok_render_file(const char* path, const mavrok_render_options* options, mavrok_picture** out,
                                 char** error) {
  return guarded(error, [&] {
    bool valid = false;
    const mavrok::RenderOptions o = render_options(options, &valid);
    if (!out || !path) return invalid("no path or no place for the answer", error);
    if (!valid) return invalid("no adapter of that name", error);
    return rendered(mavrok::render_file(path, o), out, error);
  });
}

int mavrok_picture_width(const mavrok_picture* p) { return p ? p->value.width : 0; }
int mavrok_picture_height(const mavrok_picture* p) { return p ? p->value.height : 0; }
// Lends the pixels without copying them. The size may be left out; with a null handle it is set to
// 0.
const uint8_t* mavrok_picture_pixels(const mavrok_picture* p, size_t* size) {
  if (size) *size = p ? p->value.pixels.size() : 0;
  return p ? p->value.pixels.data() : nullptr;
}
// Gives the number of colours, not of bytes: 768 bytes are 256 colours. A picture without a
// palette gives null and 0.
const uint8_t* mavrok_picture_palette(const mavrok_picture* p, size_t* colours) {
  if (colours) *colours = p ? p->palette.size() / 3 : 0;
  return p && !p->palette.empty() ? p->palette.data() : nullptr;
}
int mavrok_picture_type(const mavrok_picture* p) { return p ? p->value.type : -1; }
const char* mavrok_picture_mode(const mavrok_picture* p) { return p ? p->value.mode.c_str() : ""; }
const char* mavrok_picture_adapter(const mavrok_picture* p) { return p ? p->adapter.c_str() : ""; }
const char* mavrok_picture_warning(const mavrok_picture* p) { return p ? p->value.warning.c_str() : ""; }
int mavrok_picture_own_pixels(const mavrok_picture* p) { return p && p->value.own_pixels ? 1 : 0; }
const char* mavrok_picture_incomplete(const mavrok_picture* p) { return p ? p->value.incomplete.c_str() : ""; }
void mavrok_picture_monitor_size(const mavrok_picture* p, int* width, int* height) {
  if (width) *width = p ? p->value.monitor_width : 0;
  if (height) *height = p ? p->value.monitor_height : 0;
}

// The PNG is a copy in a block of its own, so it outlives the picture and needs its own
// mavrok_free.
mavrok_status mavrok_encode_png(const mavrok_picture* p, uint8_t** png, size_t* size, char** error) {
  return guarded(error, [&] {
    if (!p || !png || !size) return invalid("no picture or no place for the file", error);
    const std::vector<uint8_t> file = mavrok::encode_png(p->value);
    // An empty result is how encode_png shows that there was nothing to encode; it is reported as
    // a failure, not handed out as an empty file.
    if (file.empty()) return fail(MAVROK_FAILED, "a picture without pixels", error);
    *png = static_cast<uint8_t*>(hand_out_bytes(file.data(), file.size(), false));
    *size = file.size();
    return *png ? MAVROK_OK : fail(MAVROK_INTERNAL, "out of memory", error);
  });
}

mavrok_status mavrok_thumbnail(const mavrok_picture* p, int size, mavrok_picture** out, char** error) {
  return guarded(error, [&] {
    // The size is checked here, so thumbnail is called only with a size of at least 1.
    if (!p || !out || size <= 0) return invalid("no picture, no place for the answer or no size", error);
    return hand_out_picture(mavrok::thumbnail(p->value, size), out, error);
  });
}

mavrok_status mavrok_as_monitor_shows(const mavrok_picture* p, mavrok_picture** out, char** error) {
  return guarded(error, [&] {
    if (!p || !out) return invalid("no picture or no place for the answer", error);
    return hand_out_picture(mavrok::as_monitor_shows(p->value), out, error);
  });
}

// The null texts are replaced in mavrok_make, which takes "scale" for the fit and "diffusion" for
// the dither.
mavrok_make_options mavrok_make_defaults(void) { return {3, nullptr, nullptr, nullptr, nullptr, nullptr}; }

mavrok_status mavrok_make(const uint8_t* image, size_t size, const mavrok_make_options* options, uint8_t** file,
                          size_t* file_size, char** name, char** error) {
  return guarded(error, [&] {
    // Stricter than rendering: the options are required, and a null image is refused even with
    // size 0. Only name and error may be null.
    if (!image || !options || !file || !file_size) return invalid("no image, no options or no place for the file", error);
    mavrok::MakeOptions o;
    o.type = options->type;
    o.mode = options->mode ? options->mode : "";
    if (options->adapter) {
      const std::optional<mavrok::Adapter> adapter = mavrok::adapter_named(options->adapter);
      if (!adapter) return invalid("no adapter of that name", error);
      o.adapter = *adapter;
    }
    const std::string fit = options->fit ? options->fit : "scale";
    if (fit != "scale" && fit != "none" && fit != "stretch") return invalid("fit is scale, none or stretch", error);
    // Other words were refused just above, so the last branch can only mean "scale"; a new fit has
    // to be added to both lines.
    o.fit = fit == "none" ? mavrok::Fit::None : fit == "stretch" ? mavrok::Fit::Stretch : mavrok::Fit::Scale;
    const std::string dither = options->dither ? options->dither : "diffusion";
    if (dither != "diffusion" && dither != "none") return invalid("dither is diffusion or none", error);
    o.dither = dither == "none" ? mavrok::Dither::None : mavrok::Dither::Diffusion;
    if (options->name) o.name = options->name;
    mavrok::Result<mavrok::Made> made = mavrok::make({image, size}, o);
    if (!made) return fail(status_of(made.error()), made.error().message, error);
    *file = static_cast<uint8_t*>(hand_out_bytes(made->bytes.data(), made->bytes.size(), false));
    *file_size = made->bytes.size();
    // The name is a separate allocation, to be freed apart from the file.
    if (name) *name = hand_out_string(made->name);
    return *file ? MAVROK_OK : fail(MAVROK_INTERNAL, "out of memory", error);
  });
}

// The count is written only on success; after an error the caller's variable keeps its old value.
mavrok_status mavrok_page_count(const uint8_t* bytes, size_t size, int* count, char** error) {
  return guarded(error, [&] {
    if (!count || (!bytes && size)) return invalid("no bytes or no place for the count", error);
    const mavrok::Result<int> n = mavrok::page_count({bytes, size});
    if (!n) return fail(status_of(n.error()), n.error().message, error);
    *count = *n;
    return MAVROK_OK;
  });
}

// Hands out page n as a block of its own. The number is passed on unchecked, and an error that
// page returns for it comes back as status and message.
mavrok_status mavrok_page(const uint8_t* bytes, size_t size, int n, uint8_t** page, size_t* page_size, char** error) {
  return guarded(error, [&] {
    if (!page || !page_size || (!bytes && size)) return invalid("no bytes or no place for the page", error);
    const mavrok::Result<std::vector<uint8_t>> p = mavrok::page({bytes, size}, n);
    if (!p) return fail(status_of(p.error()), p.error().message, error);
    *page = static_cast<uint8_t*>(hand_out_bytes(p->data(), p->size(), false));
    *page_size = p->size();
    return *page ? MAVROK_OK : fail(MAVROK_INTERNAL, "out of memory", error);
  });
}

}  // extern "C"
