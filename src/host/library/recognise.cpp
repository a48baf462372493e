/*
 * Carries recognition results, names, modes and the format table from the host's types to the
 * library's. The recognise functions catch exceptions and answer with a Recognition in any case,
 * while error_from and internal_error build the errors that the other calls return. Enum values
 * cross by their number, so the library's and the host's lists must keep the same order.
 */
#include <algorithm>
#include <vector>

#include "formats/format_table.h"
#include "host/library/convert.h"
#include "host/recognition/mode_words.h"

#ifndef MAVROK_VERSION
#define MAVROK_VERSION "0"
#endif

namespace mavrok {

namespace detail {

bool unreadable(const host::Recognition& r) { return r.unreadable; }

Recognition recognition_of(const host::Recognition& r) {
  Recognition out;
  out.placed = r.placed();
  // -1 stands for no type, as the library's field is a plain number.
  out.type = r.type.value_or(-1);
  out.mode = r.mode;
  out.adapter = adapter_of(r.adapter);
  out.confidence = Confidence(int(r.confidence));
  out.equally_fitting = r.equally_fitting;
  out.showing_whole = r.showing_whole;
  // Without an area in the host's result, out.area keeps its default.
  if (r.area) out.area = Area{r.area->x, r.area->y, r.area->width, r.area->height};
  out.description = r.description;
  out.unreadable = unreadable(r);
  out.damaged = r.damaged;
  return out;
}

// The order of speaking decides: after a warning, a failure and a refusal, the answer is Failed
// with the failure's text.
Error error_from(const std::vector<host::Said>& said) {
  for (const host::Said& s : said) {
    if (s.kind == host::Said::Kind::Refusal) return {Error::Kind::Refused, s.text};
    if (s.kind == host::Said::Kind::Failure) return {Error::Kind::Failed, s.text};
  }
  return internal_error("no reason given");
}

Error internal_error(const char* what) { return {Error::Kind::Internal, std::string("internal error: ") + what}; }

}  // namespace detail

std::string_view adapter_name(Adapter adapter) { return platform::profile_name(detail::profile_of(adapter)); }

std::optional<Adapter> adapter_named(std::string_view name) {
  if (std::optional<platform::Profile> p = platform::parse_profile(name)) return detail::adapter_of(*p);
  return std::nullopt;
}

std::string_view error_kind_name(Error::Kind kind) {
  switch (kind) {
    case Error::Kind::NotAPicture: return "not-a-picture";
    case Error::Kind::Unreadable: return "unreadable";
    case Error::Kind::Refused: return "refused";
    case Error::Kind::Failed: return "failed";
    case Error::Kind::Internal: return "internal";
  }
  // Reached by a value outside the enum. The switch has no default, so a compiler can warn when a
  // new kind is not handled.
  return "internal";
}

std::string_view confidence_name(Confidence confidence) {
  return host::confidence_name(host::Confidence(int(confidence)));
}

// The format table's rows in the order of their type numbers.
std::vector<ModeWord> modes(Adapter adapter) {
  std::vector<ModeWord> out;
  for (std::string& word : host::adapter_mode_words(detail::profile_of(adapter))) {
    std::string text = host::mode_text(word);
    // The text is worked out before the word is moved from.
    out.push_back({std::move(word), std::move(text)});
  }
  return out;
}

std::span<const Format> formats() {
  // Built once, on the first call, and kept for the life of the program, so the span stays valid
  // for callers.
  static const std::vector<Format> table = [] {
    std::vector<Format> rows;
    for (const ::formats::FormatRow& f : ::formats::format_table()) rows.push_back({f.type, f.tag, f.name, f.extension});
    std::sort(rows.begin(), rows.end(), [](const Format& a, const Format& b) { return a.type < b.type; });
    return rows;
  }();
  return table;
}

Recognition recognise(std::span<const uint8_t> bytes) {
  try {
    return detail::recognition_of(host::recognise(bytes));
  } catch (const std::exception&) {
    // An exception leaves a default Recognition, with no reason in it.
    return {};
  }
}

Recognition recognise_file(const std::string& path) {
  try {
    return detail::recognition_of(host::recognise_file(path));
  } catch (const std::exception& e) {
    Recognition r;
    // Unlike the call on bytes, an exception here counts as a file that could not be read, and its
    // text is passed on.
    r.unreadable = true;
    r.description = std::string("cannot read it: ") + e.what();
    return r;
  }
}

std::string_view version() { return MAVROK_VERSION; }

}  // namespace mavrok
