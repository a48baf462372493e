/*
 * Reads loosely typed call arguments as 16-bit integers or text, giving 0 or an empty text for a
 * missing one instead of failing.
 */
#include "platform/routine.h"

#include <cmath>
#include <cstdio>

namespace platform {

// Stops at the first character that does not fit: "-2.5x" gives -2.5, "1e3" gives 1, and a leading
// space gives 0.
double leading_number(std::string_view text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  double value = 0;
  bool digits = false;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    value = value * 10 + (text[i++] - '0');
    digits = true;
  }
  if (i < text.size() && text[i] == '.') {
    double scale = 0.1;
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, scale /= 10) {
      value += (text[i] - '0') * scale;
      digits = true;
    }
  }
  if (!digits) return 0;
  return negative ? -value : value;
}

int16_t arg_int16(Args args, size_t i) {
  if (i >= args.size()) return 0;
  double v = 0;
  if (auto* d = std::get_if<double>(&args[i])) v = *d;
  if (auto* s = std::get_if<std::string>(&args[i])) v = leading_number(*s);
  if (!std::isfinite(v)) return 0;
  double t = std::trunc(v);
  // Converting a double outside the int64_t range is undefined, so huge values become 0 first.
  int64_t n = std::fabs(t) < 9.0e18 ? static_cast<int64_t>(t) : 0;
  // Keeps the low 16 bits: 40000 becomes -25536 and 70000 becomes 4464.
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(n) & 0xFFFF));
}

std::string arg_text(Args args, size_t i) {
  if (i >= args.size()) return {};
  if (auto* s = std::get_if<std::string>(&args[i])) return *s;
  if (auto* d = std::get_if<double>(&args[i])) {
    char buf[64];
    // Whole numbers print without a point: 3.0 gives "3".
    std::snprintf(buf, sizeof buf, "%.15g", *d);
    return buf;
  }
  return {};
}

}  // namespace platform
