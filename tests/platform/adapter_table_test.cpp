// The adapter table: each row names its profile, makes the machine's adapter and tells the BIOS
// what the machine starts in.
#include "platform/adapter_table.h"

#include <gtest/gtest.h>

#include "platform/bios/bios_data.h"
#include "platform/machine.h"

namespace platform {
namespace {

namespace bd = bios_data;

TEST(AdapterTable, EveryRowNamesItsProfileAndStartsItsMachine) {
  for (const AdapterRow& row : adapter_table()) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(&adapter_row(row.profile), &row);
    EXPECT_EQ(parse_profile(row.name), row.profile);
    EXPECT_EQ(profile_name(row.profile), row.name);

    Machine pc{row.profile};
    EXPECT_EQ(&pc.adapter_row(), &row);
    EXPECT_EQ(pc.memory().read8(bd::kSegment, bd::kVideoMode), row.start_mode);
    EXPECT_EQ(pc.memory().read16(bd::kSegment, bd::kEquipment) & 0x30, row.equipment_video);
    for (const BiosMode& mode : row.modes) EXPECT_EQ(find_bios_mode(row.profile, mode.number), &mode);
    for (const BiosMode& mode : row.vesa_modes) EXPECT_EQ(find_bios_mode(row.profile, mode.number), &mode);
  }
}

TEST(AdapterTable, UnknownNamesHaveNoProfile) {
  for (const char* name : {"", "VGA", "mda", "svga "}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(parse_profile(name), std::nullopt);
  }
}

}  // namespace
}  // namespace platform
