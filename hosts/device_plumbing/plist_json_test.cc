/*
 * Pins the exact JSON text of converted property-list values, comparing dumps so that key order
 * and number format count too.
 */
#include "hosts/device_plumbing/plist_json.h"

#include <gtest/gtest.h>

namespace hosts {
namespace {

namespace plist = foundation::plist;

// "when" is given first but "list" is expected first: the output follows the dictionary's own
// order, not the order of insertion. The nested data shows that the style reaches through both
// containers.
TEST(PlistJson, DatesAndDataDifferByStyleInsideContainers) {
  const plist::Value value(plist::Dictionary{
      {"when", plist::Value(plist::Date{12.5})},
      {"list", plist::Value(plist::Array{plist::Value(plist::Data{{0x0a, 0xff}}), plist::Value(std::int64_t{7})})},
  });
  EXPECT_EQ(plistJson(value, PlistJsonStyle::Tagged).dump(), R"({"list":[{"data":"0aff"},7],"when":{"date":12.5}})");
  EXPECT_EQ(plistJson(value, PlistJsonStyle::Plain).dump(), R"({"list":[[10,255],7],"when":12.5})");
}

TEST(PlistJson, ScalarsAreTheSameInBothStyles) {
  for (PlistJsonStyle style : {PlistJsonStyle::Tagged, PlistJsonStyle::Plain}) {
    EXPECT_EQ(plistJson(plist::Value(true), style).dump(), "true");
    EXPECT_EQ(plistJson(plist::Value(std::int64_t{-3}), style).dump(), "-3");
    EXPECT_EQ(plistJson(plist::Value(0.25), style).dump(), "0.25");
    EXPECT_EQ(plistJson(plist::Value(std::string("a\"b")), style).dump(), R"("a\"b")");
    // Empty data still keeps its style's shape, so it is the one value here whose text differs.
    EXPECT_EQ(plistJson(plist::Value(plist::Data{}), style).dump(), style == PlistJsonStyle::Plain ? "[]" : R"({"data":""})");
  }
}

}  // namespace
}  // namespace hosts
