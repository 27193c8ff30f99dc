/*
 * Walks the loaded bundle through page stacks and checks the record of steps that led to the page
 * on top. Each test asks the app for its own stacks once the fixture has started it, then looks
 * rows up on the top page and passes them to the step methods. One test follows the record through
 * taps, saves, opens and backs, with a second stack alongside to show that nothing is shared. The
 * other provokes refusals and checks both the message and that the record stays as it was.
 */
#include "hosts/settings_app/page_stack.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "hosts/settings_app/settings_app.h"
#include "platform/foundation/virtual_run_loop.h"
#include "testing/temporary_folder.h"

namespace hosts::settings_app {
namespace {

using Steps = std::vector<std::string>;

// The loaded bundle on a virtual clock, as the scripted host runs it.
class PageStackTest : public ::testing::Test {
 protected:
  // Starting loads the bundle, whose page classes newPageStack() needs. A fatal failure here keeps
  // the test body from running.
  void SetUp() override { ASSERT_EQ(app_.start(), std::nullopt); }

  // Declaration order matters: app_ holds references to loop_ and events_, and events_ writes to
  // out_, so app_ comes last and is destroyed first.
  test_support::TemporaryFolder root_;
  foundation::VirtualRunLoop loop_{foundation::Clock::now()};
  foundation::DarwinNotifyCenter darwin_{loop_};
  std::ostringstream out_;
  EventStream events_{out_, [this] { return loop_.now(); }};
  SettingsApp app_{SettingsAppOptions{root_.path()}, loop_, darwin_, events_};
};

TEST_F(PageStackTest, EachPageKeepsTheStepThatOpenedItUntilItCloses) {
  auto pages = app_.newPageStack();
  auto other = app_.newPageStack();
  EXPECT_EQ((*pages->top())->className(), kBundleRootPageClass);
  EXPECT_EQ(pages->steps(), Steps{});

  EXPECT_TRUE(pages->tap(*pages->row("tempovueSettings")));
  EXPECT_TRUE(pages->tap(*pages->row("tempovueMoments")));
  EXPECT_TRUE(pages->tap(*pages->row("Add moment")));  // a row known by its label
  EXPECT_EQ(pages->steps(), (Steps{"tempovueSettings", "tempovueMoments", "Add moment"}));
  // Save closes the page it is on: its step goes with it.
  EXPECT_TRUE(pages->pick(*pages->row("momentDatePicker"), 21 * 60));
  // The wheels were set to 21 * 60 = 1260 minutes after midnight, which is 21:00.
  EXPECT_TRUE(pages->save());
  EXPECT_EQ(pages->steps(), (Steps{"tempovueSettings", "tempovueMoments"}));

  // A page opened by class name has no row behind it, so the class name itself becomes the step.
  EXPECT_TRUE(pages->open("LumirollSettingsGeneralListController"));
  EXPECT_EQ(pages->steps(), (Steps{"tempovueSettings", "tempovueMoments", "LumirollSettingsGeneralListController"}));
  // A tap that opens nothing adds no step.
  const auto refused = pages->tap(*pages->row("lumirollGeneralEnabled"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.refusal().message, "the row 'lumirollGeneralEnabled' does nothing when tapped");
  EXPECT_TRUE(pages->back());
  EXPECT_TRUE(pages->back());
  EXPECT_EQ(pages->steps(), (Steps{"tempovueSettings"}));
  // Another way through the same bundle has its own pages and steps.
  EXPECT_EQ(other->steps(), Steps{});
  EXPECT_EQ((*other->top())->className(), kBundleRootPageClass);
}

TEST_F(PageStackTest, EachRefusalSaysWhyAndLeavesThePagesAsTheyWere) {
  auto pages = app_.newPageStack();
  // The root page is on the stack but cannot be closed, so back() is refused straight away.
  EXPECT_EQ(pages->back().refusal().message, "there is no page to go back to");
  ASSERT_TRUE(pages->open("LumirollSettingsGeneralListController"));
  // Looked up once and reused by the cases below, which works because none of them changes the
  // page.
  const preferences::SpecifierRef enabled = *pages->row("lumirollGeneralEnabled");
  const std::string page = "the page LumirollSettingsGeneralListController";
  const struct {
    std::function<StepOutcome()> step;
    std::string refusal;  // its start, for the readers' own words
  } cases[] = {
      {[&]() -> StepOutcome {
         const auto row = pages->row("noSuchRow");
         if (!row) return row.refusal();
         return Done{};
       },
       page + " has no row 'noSuchRow'"},
      {[&] { return pages->open("NoSuchListController"); }, "unknown page class 'NoSuchListController'"},
      {[&] { return pages->tap(enabled); }, "the row 'lumirollGeneralEnabled' does nothing when tapped"},
      {[&] { return pages->set(enabled, "sideways"); }, "row 'lumirollGeneralEnabled': "},
      {[&] { return pages->pick(enabled, 60); }, "the row 'lumirollGeneralEnabled' shows no time picker"},
      {[&] { return pages->remove(enabled); }, page + " has no edit mode"},
      {[&] { return pages->save(); }, page + " has no right-hand button"},
  };
  for (const auto& c : cases) {
    const StepOutcome outcome = c.step();
    // Asserted first because refusal() is read on the next line and needs a refused outcome.
    ASSERT_FALSE(outcome) << c.refusal;
    // Compares just as many characters as the case gives, so "row 'lumirollGeneralEnabled': "
    // matches whatever reason follows it.
    EXPECT_EQ(outcome.refusal().message.substr(0, c.refusal.size()), c.refusal);
    EXPECT_EQ(pages->steps(), Steps{"LumirollSettingsGeneralListController"}) << c.refusal;
  }
}

}  // namespace
}  // namespace hosts::settings_app
