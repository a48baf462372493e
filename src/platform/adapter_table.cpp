/*
 * Holds one constant row for each adapter and finds it by profile number or by name. A row carries
 * the factory for the adapter object, its mode lists and the function that loads a mode's
 * registers, so callers need no switch over profiles. Lookup by profile is a plain array index,
 * which is why the order of the rows is checked while compiling.
 */
#include "platform/adapter_table.h"

#include <iterator>
#include <stdexcept>

#include "platform/adapters/cga.h"
#include "platform/adapters/hercules.h"
#include "platform/adapters/vga.h"
#include "platform/bios/mode_lists.h"
#include "platform/bios/mode_programming.h"

namespace platform {

namespace {

using namespace mode_lists;

// The variant is a template argument, so each instance is a function without parameters and fits
// the row's make pointer; with an empty pack, A is built by default.
template <class A, auto... variant>
std::unique_ptr<Adapter> make() {
  return std::make_unique<A>(variant...);
}

// Gives the Hercules loader the signature the row needs; the mode is ignored, as the same text
// registers serve whatever is asked.
void load_hercules_registers(PortBus& ports, const BiosMode&) { hercules_load_text_registers(ports); }

constexpr uint32_t k16K = 0x4000;
constexpr uint16_t kMonochrome = 0x30;

// Members a row leaves out take the defaults in AdapterRow: the vga row, for example, starts in
// mode 0x03 with 8 pages and no VESA modes.
constexpr AdapterRow kTable[] = {
    {.profile = Profile::Svga, .name = "svga", .make = make<Vga, VgaVariant::Svga>, .bios = BiosLevel::Vga,
     .modes = kVgaModes, .load_mode_registers = svga_load_mode_registers, .vesa_modes = kVesaModes},
    {.profile = Profile::Vga, .name = "vga", .make = make<Vga, VgaVariant::Vga>, .bios = BiosLevel::Vga,
     .modes = kVgaModes, .load_mode_registers = vga_load_mode_registers},
    {.profile = Profile::Ega, .name = "ega", .make = make<Vga, VgaVariant::Ega>, .bios = BiosLevel::Ega,
     .modes = kEgaModes, .load_mode_registers = ega_load_mode_registers, .rgbi_200_line_planar = true},
    {.profile = Profile::Cga, .name = "cga", .make = make<Cga>, .bios = BiosLevel::Plain,
     .modes = kCgaModes, .load_mode_registers = cga_load_mode_registers, .text_memory = k16K,
     .cga_colour_select = true},
    {.profile = Profile::Hercules, .name = "hercules", .make = make<Hercules>, .bios = BiosLevel::Plain,
     .modes = kHerculesModes, .load_mode_registers = load_hercules_registers, .start_mode = 0x07,
     .equipment_video = kMonochrome, .pages = 1, .hercules_graphics = true},
};

// Checks the rows that are present: swapping two stops the build, but a Profile added after the
// last row still compiles and is met by the bounds tests below.
constexpr bool in_profile_order() {
  for (size_t i = 0; i < std::size(kTable); ++i) {
    if (kTable[i].profile != Profile(i)) return false;
  }
  return true;
}
static_assert(in_profile_order(), "adapter_row() finds a profile's row by its number");

}  // namespace

std::span<const AdapterRow> adapter_table() { return kTable; }

const AdapterRow& adapter_row(Profile profile) {
  if (size_t(profile) >= std::size(kTable)) throw std::out_of_range("no adapter row for this profile");
  return kTable[size_t(profile)];
}

// The match is exact, case included: "vga" finds a row, "VGA" gives nullopt.
std::optional<Profile> parse_profile(std::string_view name) {
  for (const AdapterRow& row : kTable) {
    if (row.name == name) return row.profile;
  }
  return std::nullopt;
}

// Unlike adapter_row, this gives "?" for a number without a row instead of throwing.
std::string_view profile_name(Profile profile) {
  return size_t(profile) < std::size(kTable) ? kTable[size_t(profile)].name : "?";
}

}  // namespace platform
