/*
 * Checks small pieces of the UI model without any rendering: moving and finding views, the date
 * picker's events, screen bounds and colour clamping. Each test builds its own objects, so none
 * depends on another.
 */
#include "platform/uikit/view.h"

#include <gtest/gtest.h>

#include "platform/uikit/date_picker.h"
#include "platform/uikit/label.h"
#include "platform/uikit/screen.h"

namespace uikit {
namespace {

TEST(View, AddingASubviewHeldElsewhereMovesIt) {
  View a, b;
  auto label = std::make_shared<Label>(makeRect(0, 0, 10, 10));
  a.addSubview(label);
  b.addSubview(label);
  EXPECT_TRUE(a.subviews().empty());
  ASSERT_EQ(b.subviews().size(), 1u);
  EXPECT_EQ(label->superview(), &b);
  // A null view is ignored rather than stored.
  a.addSubview(nullptr);
  EXPECT_TRUE(a.subviews().empty());
}

TEST(View, FindSubviewSearchesTheWholeTree) {
  View root;
  auto middle = std::make_shared<View>();
  auto picker = std::make_shared<DatePicker>(makeRect(0, 0, 1, 1), foundation::TimePoint{});
  middle->addSubview(picker);
  // The label comes first, so the search has to pass a sibling of the wrong type and then descend
  // into the middle view.
  root.addSubview(std::make_shared<Label>(Rect{}));
  root.addSubview(middle);
  EXPECT_EQ(findSubview<DatePicker>(root), picker.get());
  // The search starts below its root, so a picker does not find itself.
  EXPECT_EQ(findSubview<DatePicker>(*picker), nullptr);
}

TEST(DatePicker, OnlyTheUsersTurnSendsValueChanged) {
  const foundation::TimePoint made{std::chrono::hours(100)};
  DatePicker picker(makeRect(0, 0, 375, 205), made);
  EXPECT_EQ(picker.date(), made);
  int changed = 0, other = 0;
  picker.addTarget([&] { ++changed; }, kControlEventValueChanged);
  // Registered for a different event bit, so it must stay silent throughout.
  picker.addTarget([&] { ++other; }, 1u << 6);
  // A date set by code changes the picker without notifying its targets.
  picker.setDate(made + std::chrono::minutes(1));
  EXPECT_EQ(changed, 0);
  picker.userPicks(made + std::chrono::minutes(5));
  // Picking the same time again still counts as a turn, hence two notifications.
  picker.userPicks(made + std::chrono::minutes(5));
  EXPECT_EQ(changed, 2);
  EXPECT_EQ(other, 0);
  EXPECT_EQ(picker.date(), made + std::chrono::minutes(5));
}

TEST(Screen, BoundsArePixelsOverTheScale) {
  // The default scale is 2, so 750 x 1334 pixels become 375 x 667 points.
  EXPECT_EQ(Screen(750, 1334).bounds(), makeRect(0, 0, 375, 667));
  EXPECT_EQ(Screen(1242, 2208, 3).bounds(), makeRect(0, 0, 414, 736));
  // A scale of 0 counts as 1, which leaves the pixel size as it is.
  EXPECT_EQ(Screen(320, 480, 0).bounds(), makeRect(0, 0, 320, 480));
}

TEST(Color, ComponentsAreClamped) {
  // Red passes unchanged, while 2 is cut to 1 and -1 is raised to 0.
  EXPECT_EQ(Color::colorWithRed(74 / 255.0, 2, -1, 1), (Color{74 / 255.0, 1, 0, 1}));
}

}  // namespace
}  // namespace uikit
