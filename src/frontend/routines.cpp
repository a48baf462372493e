#include "frontend/routines.h"

#include <array>

#include "formats/gx.h"
#include "formats/img.h"
#include "formats/ogf.h"
#include "formats/ovi.h"
#include "formats/pcx.h"
#include "formats/pic.h"

namespace frontend {

namespace {

struct TypeRoutines {
  int type;
  PictureRoutines routines;
};

// In the order in which the type number is tested.
constexpr std::array kTypeRoutines{
    TypeRoutines{7, {formats::GXREST, formats::GXSAVE}},    // GX
    TypeRoutines{6, {formats::RESTOGF, formats::SAVEOGF}},  // OGF
    TypeRoutines{0, {formats::RESTOVI, formats::SAVEOVI}},  // OVI
    TypeRoutines{1, {formats::RESTPIC, formats::SAVEPIC}},  // PIC
    TypeRoutines{2, {formats::RESTIMG, formats::SAVEIMG}},  // IMG
    TypeRoutines{3, {formats::RESTPCX, formats::SAVEPCX}},  // PCX
};

}  // namespace

std::optional<PictureRoutines> routines_for(double type) {
  for (const TypeRoutines& row : kTypeRoutines) {
    if (type == row.type) return row.routines;
  }
  return std::nullopt;
}

}  // namespace frontend
