#pragma once
#include <string>

// The picture formats as the host's texts list them, made from the format table in the order of
// the type numbers.
namespace host {

// "0, 1, 2, 3, 6 or 7"
std::string type_numbers();
// "0 OVI, 1 PIC, 2 IMG, 3 PCX, 6 OGF, 7 GX"
std::string types_and_tags();
// "0 OVI (.SCN), 1 PIC, ...": the extension where it is not the tag's own.
std::string types_tags_and_extensions();

}  // namespace host
