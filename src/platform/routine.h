#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace platform {

// A positional value of the routine-call form: none, text (code page 437 bytes) or a number.
using Value = std::variant<std::monostate, std::string, double>;
using Args = std::span<const Value>;

// The leading decimal number of a text (sign, digits, point, fraction); 0 when there is none.
double leading_number(std::string_view text);
// Argument i read as a routine reads a number: a 16-bit signed integer (text by its leading
// number, fractions cut off, larger values wrapped as a 16-bit register would hold them).
int16_t arg_int16(Args args, size_t i);
// Argument i as text; a number gives its decimal form, a missing value gives "".
std::string arg_text(Args args, size_t i);

}  // namespace platform
