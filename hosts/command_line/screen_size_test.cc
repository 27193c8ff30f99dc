/*
 * Checks parseScreenSize at its limits and against near misses in form.
 */
#include "hosts/command_line/screen_size.h"

#include <gtest/gtest.h>

namespace hosts {
namespace {

TEST(ScreenSize, WidthByHeightWithinTheLimit) {
  EXPECT_EQ(parseScreenSize("750x1334", 16384), (imaging::Size{750, 1334}));
  EXPECT_EQ(parseScreenSize("16384x1", 16384), (imaging::Size{16384, 1}));
  // "0x10" is a zero width here, not a hexadecimal number; "99999999999x10" overflows int.
  for (const char* bad : {"", "750", "x", "750x", "x1334", "0x10", "10x0", "-5x10", "+5x10", " 750x1334",
                          "750x1334 ", "750 x1334", "750x1334x2", "16385x10", "99999999999x10", "750X1334"}) {
    EXPECT_FALSE(parseScreenSize(bad, 16384)) << bad;
  }
}

}  // namespace
}  // namespace hosts
