#pragma once
#include <string>
#include <string_view>

// A host file name can hold any byte but '/' and NUL. Written as text (messages, --identify's
// lines, titles, the status row), a name is shown, never obeyed: no terminal receives a control
// character from it, and no tab or line end splits a line of fields.
namespace host {

// The name with a backslash and every control character written as a C escape: \\, \a \b \t
// \n \v \f \r, the other C0 controls and DEL in octal (\033, \177), a C1 control in UTF-8 as
// \u0080 ... \u009f; each byte that is not part of well-formed UTF-8 as \xHH. Everything else,
// the printable characters of any script, stays as it is. The escapes can be undone, so two
// names never show alike.
std::string shown_name(std::string_view name);

// Is the text well-formed UTF-8 (no stray continuation byte, overlong form, surrogate, code
// point past U+10FFFF or character cut short)?
bool is_utf8(std::string_view text);

}  // namespace host
