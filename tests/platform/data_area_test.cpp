#include "platform/data_area.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/machine.h"

namespace {

using platform::DataArea;
using platform::FarPtr;

// The program's variables sit at the top of its data segment, where no block may reach them.
TEST(DataArea, BlocksNeverReachTheProgramsVariables) {
  platform::Machine pc;
  DataArea& area = pc.data();
  const FarPtr all = area.take(DataArea::kVariablesOffset);
  EXPECT_EQ(all.off, 0);
  EXPECT_THROW(area.take(1), std::length_error);
  area.give_back(all);
  EXPECT_THROW(area.take(DataArea::kVariablesOffset + 1), std::length_error);
  EXPECT_EQ(area.take(16).off, 0);
}

}  // namespace
