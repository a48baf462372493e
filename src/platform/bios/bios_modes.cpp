/*
 * Serves mode rows straight from the profile's adapter row, so returned pointers and spans refer
 * to shared tables.
 */
#include "platform/bios/bios_modes.h"

#include "platform/adapter_table.h"

namespace platform {

std::span<const BiosMode> bios_modes(Profile profile) { return adapter_row(profile).modes; }

const BiosMode* find_bios_mode(Profile profile, uint16_t number) {
  const AdapterRow& row = adapter_row(profile);
  // The number picks one list: 0x13 searches modes, 0x101 vesa_modes; an empty list yields
  // nullptr.
  for (const BiosMode& m : number >= kFirstVesaMode ? row.vesa_modes : row.modes) {
    if (m.number == number) return &m;
  }
  return nullptr;
}

}  // namespace platform
