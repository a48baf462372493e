// mavrok._mavrok: the library's C++ API for Python. Thin: it converts arguments and answers and
// releases the interpreter lock around every call into the engine; the choice of what a source
// is (a path, bytes, a file object) is made in mavrok/__init__.py.
#include <Python.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "mavrok/mavrok.hpp"

namespace py = pybind11;

namespace {

// mavrok.Error, handed over by the package once it is imported.
PyObject* error_class = nullptr;

// The engine's text for Python: bytes that are no UTF-8 (a decoder's words about a damaged file)
// as \xHH escapes, as the command line writes them.
py::str text(const std::string& s) {
  // PyUnicode_DecodeUTF8 answers a new reference, which reinterpret_steal takes over without
  // counting it again. The handler turns a stray byte 0xFF into the four characters \xFF, so a
  // damaged file's description cannot itself fail to decode. The interpreter lock must be held.
  PyObject* decoded = PyUnicode_DecodeUTF8(s.data(), py::ssize_t(s.size()), "backslashreplace");
  if (!decoded) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(decoded);
}

// A host file's name, undone by os.fsencode as any name Python gives.
py::str file_name(const std::string& s) {
  // Decodes with Python's file system encoding and error handler, not as UTF-8 with escapes:
  // text() could not be turned back into the same bytes, and the name has to lead to the file.
  PyObject* decoded = PyUnicode_DecodeFSDefaultAndSize(s.data(), py::ssize_t(s.size()));
  if (!decoded) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(decoded);
}

// Builds the exception by calling the class with (message, kind), sets it as Python's pending
// error, and lets error_already_set carry it through the C++ frames. Until _set_error_class has
// run, OSError takes its place with the same two arguments. This makes Python objects, so it must
// not be called inside unlocked().
[[noreturn]] void raise(std::string_view kind, const std::string& message) {
  PyObject* type = error_class ? error_class : PyExc_OSError;
  py::object error = py::reinterpret_borrow<py::object>(type)(text(message), kind);
  PyErr_SetObject(type, error.ptr());
  throw py::error_already_set();
}

// An engine error goes out with its kind's name as the second argument, the same place where the
// checks here put "refused" or "unreadable".
[[noreturn]] void raise(const mavrok::Error& e) { raise(mavrok::error_kind_name(e.kind), e.message); }

// The engine's call with the interpreter free for other threads meanwhile.
template <class Call>
auto unlocked(Call call) {
  // The lock is taken back when this object is destroyed, after the result is built and also when
  // the call throws. So the callable may touch C++ data alone, and callers convert the result to
  // Python objects, or raise, outside it.
  py::gil_scoped_release released;
  return call();
}

// Unwraps an engine result: the value is moved out, or the error becomes the Python exception.
// Callers write value_of(unlocked(...)), where the inner call has ended and the lock is back
// before raise can be reached.
template <class T>
T value_of(mavrok::Result<T>&& result) {
  if (!result) raise(result.error());
  return std::move(*result);
}

// A bytes-like object's memory, held (and kept from changing size) while the lock is released.
// Memory that another thread may write meanwhile (a bytearray) is copied first: the engine reads
// a file's bytes more than once and must see the same bytes each time.
class HeldBytes {
 public:
  // PyBUF_SIMPLE asks for one contiguous run of bytes, so an object that cannot give one fails
  // here with its own Python error. Throwing from the constructor means the destructor does not
  // run, which is right, as there is no buffer to release then.
  explicit HeldBytes(const py::object& source) {
    if (PyObject_GetBuffer(source.ptr(), &view_, PyBUF_SIMPLE) != 0) throw py::error_already_set();
    const auto* start = static_cast<const uint8_t*>(view_.buf);
    // The copy is made while the interpreter lock is still held, before the engine starts reading.
    if (!view_.readonly) copy_.assign(start, start + view_.len);
  }
  // Releasing the buffer needs the interpreter lock. Callers therefore declare the HeldBytes
  // outside the unlocked() lambda, so that it outlives the engine's call and ends with the lock
  // held.
  ~HeldBytes() { PyBuffer_Release(&view_); }
  // A copy would hold the same Py_buffer and release it a second time.
  HeldBytes(const HeldBytes&) = delete;
  HeldBytes& operator=(const HeldBytes&) = delete;
  // The span points into copy_ or into the Python object's memory and is valid only while this
  // object lives. No Python call is made here, so it can be used with the lock released.
  std::span<const uint8_t> bytes() const {
    if (!view_.readonly) return copy_;
    return {static_cast<const uint8_t*>(view_.buf), size_t(view_.len)};
  }

 private:
  Py_buffer view_{};
  std::vector<uint8_t> copy_;
};

// Also reached from unpickling, where a state with an unknown adapter name ends in the same
// "refused" error.
mavrok::Adapter adapter_of(const std::string& name) {
  if (std::optional<mavrok::Adapter> a = mavrok::adapter_named(name)) return *a;
  raise("refused", "adapter: bad value '" + name + "' (svga, vga, ega, cga or hercules)");
}

// None from Python leaves type and mode empty, and leaves the adapter at the default of
// RenderOptions. A bad adapter name raises, so this has to run before the lock is released.
mavrok::RenderOptions render_options(std::optional<int> type, std::optional<std::string> mode,
                                     std::optional<std::string> adapter, bool whole_screen) {
  mavrok::RenderOptions options;
  options.type = type;
  options.mode = std::move(mode);
  if (adapter) options.adapter = adapter_of(*adapter);
  options.whole_screen = whole_screen;
  return options;
}

// The words must match exactly, and the first bad one raises in the order adapter, fit, dither,
// before the engine is called. Unlike in render_options, no argument may be None.
mavrok::MakeOptions make_options(int type, const std::string& mode, const std::string& adapter, const std::string& fit,
                                 const std::string& dither, const std::string& name) {
  mavrok::MakeOptions options;
  options.type = type;
  options.mode = mode;
  options.adapter = adapter_of(adapter);
  if (fit == "scale") options.fit = mavrok::Fit::Scale;
  else if (fit == "none") options.fit = mavrok::Fit::None;
  else if (fit == "stretch") options.fit = mavrok::Fit::Stretch;
  else raise("refused", "fit: bad value '" + fit + "' (scale, none or stretch)");
  if (dither == "diffusion") options.dither = mavrok::Dither::Diffusion;
  else if (dither == "none") options.dither = mavrok::Dither::None;
  else raise("refused", "dither: bad value '" + dither + "' (diffusion or none)");
  options.name = name;
  return options;
}

// None for a readable file that is none of the six formats; unreadable is an error.
py::object identified(mavrok::Recognition&& r) {
  // Tested before placed: an unreadable file that was not placed either would otherwise come out
  // as None, as if it had been read and not recognised.
  if (r.unreadable) raise("unreadable", r.description);
  if (!r.placed) return py::none();
  return py::cast(std::move(r));
}

// Gives Python the tuple (file bytes, name, warning), or raises the engine's error. The name and
// the warning are decoded differently: the name must turn back into its exact bytes, while the
// warning is only for reading.
py::object made(mavrok::Result<mavrok::Made>&& result) {
  mavrok::Made m = value_of(std::move(result));
  return py::make_tuple(py::bytes(reinterpret_cast<const char*>(m.bytes.data()), m.bytes.size()), file_name(m.name),
                        text(m.warning));
}

// A type that is in no row gives an empty tag instead of an error. That can happen with an
// unpickled object, whose type number is taken unchecked.
std::string_view tag_of(int type) {
  for (const mavrok::Format& f : mavrok::formats())
    if (f.type == type) return f.tag;
  return "";
}

// The order x, y, width, height is also the one recognition_of_state unpacks.
py::object area_of(const std::optional<mavrok::Area>& area) {
  if (!area) return py::none();
  return py::make_tuple(area->x, area->y, area->width, area->height);
}

// Builds a new list at each access, so changing it in Python leaves the picture as it was.
py::object palette_of(const mavrok::Picture& p) {
  if (!p.indexed()) return py::none();
  py::list colours(p.palette.size());
  for (size_t i = 0; i < p.palette.size(); ++i)
    colours[i] = py::make_tuple(p.palette[i].r, p.palette[i].g, p.palette[i].b);
  return colours;
}

// The pixels as an array over the picture's own memory: read-only, the picture kept alive by it.
py::array pixels_of(const py::object& self) {
  const mavrok::Picture& p = self.cast<const mavrok::Picture&>();
  const py::ssize_t h = p.height, w = p.width;
  // The strides are in bytes. A 320 x 200 picture with a palette has shape (200, 320) and strides
  // (320, 1); in RGB it has shape (200, 320, 3) and strides (960, 3, 1). Passing self as the base
  // makes pybind11 refer to the pixels instead of copying them, and the array's reference to it
  // keeps them allocated.
  py::array_t<uint8_t> array =
      p.indexed() ? py::array_t<uint8_t>({h, w}, {w, py::ssize_t(1)}, p.pixels.data(), self)
                  : py::array_t<uint8_t>({h, w, py::ssize_t(3)}, {3 * w, py::ssize_t(3), py::ssize_t(1)},
                                         p.pixels.data(), self);
  // An array over a foreign base is writable by default, and a write through it would change the
  // picture itself.
  array.attr("setflags")(py::arg("write") = false);
  return array;
}

std::string picture_repr(const mavrok::Picture& p) {
  return "<mavrok.Picture " + std::string(tag_of(p.type)) + " " + std::to_string(p.width) + "x" +
         std::to_string(p.height) + " mode " + p.mode + " " + std::string(mavrok::adapter_name(p.adapter)) +
         (p.indexed() ? ", " + std::to_string(p.palette.size()) + " colours" : ", RGB") + ">";
}

// The description may hold bytes that are no UTF-8, so the binding passes this string through
// text() before Python sees it.
std::string identification_repr(const mavrok::Recognition& r) {
  return "<mavrok.Identification type " + std::to_string(r.type) + " (" + std::string(tag_of(r.type)) + "), mode " +
         r.mode + ", " + std::string(mavrok::adapter_name(r.adapter)) + ", " +
         std::string(mavrok::confidence_name(r.confidence)) + ": " + r.description + ">";
}

// Pickled, so that Dask and multiprocessing can hand answers from process to process.
py::tuple recognition_state(const mavrok::Recognition& r) {
  // The eight entries are read back by position in recognition_of_state, so both change together.
  // The description travels as bytes, since it need not be UTF-8 and the escapes of text() would
  // not turn back into the original. The adapter goes by name, not by its enum number.
  return py::make_tuple(r.type, r.mode, mavrok::adapter_name(r.adapter), int(r.confidence), r.equally_fitting,
                        r.showing_whole, area_of(r.area), py::bytes(r.description));
}

mavrok::Recognition recognition_of_state(const py::tuple& state) {
  if (state.size() != 8) throw py::value_error("not a pickled mavrok.Identification");
  mavrok::Recognition r;
  // Not part of the state: identified() gives Python a Recognition only when it is placed.
  r.placed = true;
  r.type = state[0].cast<int>();
  r.mode = state[1].cast<std::string>();
  r.adapter = adapter_of(state[2].cast<std::string>());
  // Keeps the enum within 0 to 3 whatever number the state holds: 7 becomes 3 and -1 becomes 0.
  r.confidence = mavrok::Confidence(std::clamp(state[3].cast<int>(), 0, 3));
  r.equally_fitting = state[4].cast<std::vector<std::string>>();
  r.showing_whole = state[5].cast<std::vector<std::string>>();
  if (!state[6].is_none()) {
    const auto [x, y, w, h] = state[6].cast<std::tuple<int, int, int, int>>();
    r.area = mavrok::Area{x, y, w, h};
  }
  r.description = state[7].cast<std::string>();
  return r;
}

py::tuple picture_state(const mavrok::Picture& p) {
  // Three bytes a colour in the order r, g, b, so 16 colours make 48 bytes. An RGB picture's empty
  // palette makes none, and that is how picture_of_state tells the two kinds apart.
  std::string palette;
  for (const mavrok::Rgb& c : p.palette) palette += {char(c.r), char(c.g), char(c.b)};
  return py::make_tuple(p.width, p.height, py::bytes(reinterpret_cast<const char*>(p.pixels.data()), p.pixels.size()),
                        py::bytes(palette), p.screen_width, p.screen_height, p.monitor_width, p.monitor_height, p.type,
                        p.mode, mavrok::adapter_name(p.adapter), py::bytes(p.warning), p.own_pixels,
                        py::bytes(p.incomplete));
}

mavrok::Picture picture_of_state(const py::tuple& state) {
  if (state.size() != 14) throw py::value_error("not a pickled mavrok.Picture");
  mavrok::Picture p;
  p.width = state[0].cast<int>(), p.height = state[1].cast<int>();
  const std::string pixels = state[2].cast<std::string>(), palette = state[3].cast<std::string>();
  // No palette means three bytes a pixel, otherwise one colour number a pixel.
  const size_t per_pixel = palette.empty() ? 3 : 1;
  // The signs are tested first, because a negative int would become a huge size_t. A 320 x 200
  // picture then needs exactly 64000 bytes with a palette or 192000 without. The check keeps later
  // readers such as pixels_of, which trust width and height, within the pixels.
  if (p.width <= 0 || p.height <= 0 || pixels.size() != size_t(p.width) * size_t(p.height) * per_pixel ||
      palette.size() % 3 != 0)
    throw py::value_error("a pickled mavrok.Picture of the wrong size");
  p.pixels.assign(pixels.begin(), pixels.end());
  // Written as i + 2 < size so that an empty palette runs no round, where size - 2 would wrap. The
  // casts bring a byte such as 0xFF back to 255 where char is signed.
  for (size_t i = 0; i + 2 < palette.size(); i += 3)
    p.palette.push_back({uint8_t(palette[i]), uint8_t(palette[i + 1]), uint8_t(palette[i + 2])});
  p.screen_width = state[4].cast<int>(), p.screen_height = state[5].cast<int>();
  p.monitor_width = state[6].cast<int>(), p.monitor_height = state[7].cast<int>();
  p.type = state[8].cast<int>();
  p.mode = state[9].cast<std::string>();
  p.adapter = adapter_of(state[10].cast<std::string>());
  p.warning = state[11].cast<std::string>();
  p.own_pixels = state[12].cast<bool>();
  p.incomplete = state[13].cast<std::string>();
  return p;
}

// No constructor is bound: Python gets these objects from the identify calls or by unpickling. The
// two mode lists are converted to new Python lists at each access.
void bind_identification(py::module_& m) {
  py::class_<mavrok::Recognition>(m, "Identification", "What a file was recognised as.")
      .def_readonly("type", &mavrok::Recognition::type, "picture type: 0 OVI, 1 PIC, 2 IMG, 3 PCX, 6 OGF, 7 GX")
      .def_property_readonly("format", [](const mavrok::Recognition& r) { return tag_of(r.type); })
      .def_readonly("mode", &mavrok::Recognition::mode, "the mode word that shows it: '19', '257', 'HG'")
      .def_property_readonly("adapter", [](const mavrok::Recognition& r) { return mavrok::adapter_name(r.adapter); })
      .def_property_readonly("description", [](const mavrok::Recognition& r) { return text(r.description); })
      .def_property_readonly("confidence",
                             [](const mavrok::Recognition& r) { return mavrok::confidence_name(r.confidence); })
      .def_property_readonly(
          "area", [](const mavrok::Recognition& r) { return area_of(r.area); },
          "(x, y, width, height) of a PCX or OGF picture on the screen; None: the whole screen")
      .def_readonly("modes", &mavrok::Recognition::showing_whole, "every mode word that shows it whole, `mode` first")
      .def_readonly("equally_fitting", &mavrok::Recognition::equally_fitting)
      .def("__repr__", [](const mavrok::Recognition& r) { return text(identification_repr(r)); })
      .def(py::pickle(&recognition_state, &recognition_of_state));
}

// The fields are bound without setters, and to_numpy relies on that: its arrays point into the
// picture's own pixels, which must not be moved or resized. Engine text that may not be UTF-8 goes
// through text().
void bind_picture(py::module_& m) {
  py::class_<mavrok::Picture>(m, "Picture", "A picture as the modelled PC showed it.")
      .def_property_readonly("size", [](const mavrok::Picture& p) { return py::make_tuple(p.width, p.height); })
      .def_readonly("width", &mavrok::Picture::width)
      .def_readonly("height", &mavrok::Picture::height)
      .def_readonly("type", &mavrok::Picture::type)
      .def_property_readonly("format", [](const mavrok::Picture& p) { return tag_of(p.type); })
      .def_readonly("mode", &mavrok::Picture::mode, "the mode word it was shown in")
      .def_property_readonly("adapter", [](const mavrok::Picture& p) { return mavrok::adapter_name(p.adapter); })
      .def_property_readonly("palette", &palette_of, "RGB triples the colour numbers stand for; None: RGB pixels")
      .def_property_readonly("screen_size",
                             [](const mavrok::Picture& p) { return py::make_tuple(p.screen_width, p.screen_height); })
      .def_property_readonly("monitor_size",
                             [](const mavrok::Picture& p) { return py::make_tuple(p.monitor_width, p.monitor_height); })
      .def_property_readonly(
          "warning", [](const mavrok::Picture& p) { return text(p.warning); },
          "shown, but not as it should look; '' when fine")
      .def_readonly("own_pixels", &mavrok::Picture::own_pixels,
                    "no mode shows the file whole: its own pixels, at square pixels; mode is ''")
      .def_property_readonly("incomplete", [](const mavrok::Picture& p) { return text(p.incomplete); },
                             "why only a part could be shown ('the file ends early, ...'); '' when whole")
      .def("to_numpy", &pixels_of, "uint8 pixels, read-only: H x W colour numbers with a palette, else H x W x 3 RGB")
      .def(
          "png_bytes",
          [](const mavrok::Picture& p) {
            // The running call's argument keeps the picture alive while the lock is released; the
            // bytes object is made only after the lock is back.
            const std::vector<uint8_t> png = unlocked([&] { return mavrok::encode_png(p); });
            return py::bytes(reinterpret_cast<const char*>(png.data()), png.size());
          },
          "the PNG file that --to-png writes of it")
      .def("as_monitor_shows", &mavrok::as_monitor_shows, py::call_guard<py::gil_scoped_release>(),
           "RGB at the monitor's 4:3 shape, every pixel a copy of one picture pixel")
      .def(
          "thumbnail",
          [](const mavrok::Picture& p, int size) {
            // Checked here, with the lock held, because raise makes Python objects.
            if (size <= 0) raise("refused", "thumbnail: bad size " + std::to_string(size));
            return unlocked([&] { return mavrok::thumbnail(p, size); });
          },
          py::arg("size"), "the 4:3 shape within size x size pixels, each pixel the mean of those it covers")
      .def("__repr__", &picture_repr)
      .def(py::pickle(&picture_state, &picture_of_state));
}

// The calls that take both options and data share one order: the options are checked, the bytes
// are held, the engine runs unlocked, and the answer is converted with the lock back. A bad option
// is thus refused before any buffer is taken or copied.
void bind_calls(py::module_& m) {
  m.def("_set_error_class", [](py::object cls) {
    // On the first call there is no class yet, hence the X form. release() then hands the
    // argument's own reference to the static pointer, so no extra count is needed.
    Py_XDECREF(error_class);
    error_class = cls.release().ptr();
  });
  // pybind11 passes a bytes path on unchanged and encodes a str as UTF-8.
  m.def("identify_file",
        [](const std::string& path) { return identified(unlocked([&] { return mavrok::recognise_file(path); })); });
  m.def("identify_bytes", [](const py::object& data) {
    const HeldBytes held(data);
    return identified(unlocked([&] { return mavrok::recognise(held.bytes()); }));
  });
  m.def(
      "render_file",
      [](const std::string& path, std::optional<int> type, std::optional<std::string> mode,
         std::optional<std::string> adapter, bool whole_screen) {
        const mavrok::RenderOptions options = render_options(type, std::move(mode), std::move(adapter), whole_screen);
        return value_of(unlocked([&] { return mavrok::render_file(path, options); }));
      },
      py::arg("path"), py::arg("type"), py::arg("mode"), py::arg("adapter"), py::arg("whole_screen") = false);
  m.def(
      "render_bytes",
      [](const py::object& data, std::optional<int> type, std::optional<std::string> mode,
         std::optional<std::string> adapter, bool whole_screen) {
        const mavrok::RenderOptions options = render_options(type, std::move(mode), std::move(adapter), whole_screen);
        const HeldBytes held(data);
        return value_of(unlocked([&] { return mavrok::render(held.bytes(), options); }));
      },
      py::arg("data"), py::arg("type"), py::arg("mode"), py::arg("adapter"), py::arg("whole_screen") = false);
  m.def("make_file", [](const std::string& path, int type, const std::string& mode, const std::string& adapter,
                        const std::string& fit, const std::string& dither) {
    // The path serves twice: as the file to read and as the name in the options.
    const mavrok::MakeOptions options = make_options(type, mode, adapter, fit, dither, path);
    return made(unlocked([&] { return mavrok::make_file(path, options); }));
  });
  m.def("make_bytes", [](const py::object& data, int type, const std::string& mode, const std::string& adapter,
                         const std::string& fit, const std::string& dither, const std::string& name) {
    const mavrok::MakeOptions options = make_options(type, mode, adapter, fit, dither, name);
    const HeldBytes held(data);
    return made(unlocked([&] { return mavrok::make(held.bytes(), options); }));
  });
  // rgb: a C-contiguous H x W x 3 uint8 array.
  m.def("make_rgb",
        [](py::array_t<uint8_t, py::array::c_style> rgb, int type, const std::string& mode, const std::string& adapter,
           const std::string& fit, const std::string& dither, const std::string& name) {
          // The number of dimensions comes first, since shape(2) exists only with three of them.
          // An array with an alpha channel, H x W x 4, is refused.
          if (rgb.ndim() != 3 || rgb.shape(2) != 3) raise("refused", "an RGB image needs H x W x 3 values");
          const mavrok::MakeOptions options = make_options(type, mode, adapter, fit, dither, name);
          return made(unlocked([&] {
            // NumPy's shape is rows first and Image wants the width first: an array of shape (200,
            // 320, 3) becomes width 320, height 200 and 192000 bytes. The c_style flag in the
            // parameter's type makes these one unbroken run, as pybind11 copies a strided or
            // transposed array into that order.
            const mavrok::Image image{int(rgb.shape(1)), int(rgb.shape(0)), {rgb.data(), rgb.data() + rgb.size()}};
            return mavrok::make_image(image, options);
          }));
        });
  m.def("has_pages", [](const py::object& data) {
    const HeldBytes held(data);
    return mavrok::has_pages(held.bytes());
  });
  m.def("page_count", [](const py::object& data) {
    const HeldBytes held(data);
    return value_of(unlocked([&] { return mavrok::page_count(held.bytes()); }));
  });
  m.def("page", [](const py::object& data, int n) {
    const HeldBytes held(data);
    // n is passed on unchecked; an error the engine answers for it becomes the Python exception.
    const std::vector<uint8_t> page = value_of(unlocked([&] { return mavrok::page(held.bytes(), n); }));
    return py::bytes(reinterpret_cast<const char*>(page.data()), page.size());
  });
  m.def("formats", [] {
    py::list rows;
    for (const mavrok::Format& f : mavrok::formats()) rows.append(py::make_tuple(f.type, f.tag, f.name, f.extension));
    return rows;
  });
  m.attr("version") = std::string(mavrok::version());
}

}  // namespace

// Runs once at import. The classes are registered before the calls, so that the signatures
// pybind11 writes into the docstrings show their Python names.
PYBIND11_MODULE(_mavrok, m) {
  m.doc() = "libmavrok's calls; use the package mavrok";
  bind_identification(m);
  bind_picture(m);
  bind_calls(m);
}
