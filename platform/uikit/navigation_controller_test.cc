/*
 * Drives a navigation controller with recording pages that append to one shared log, so a single
 * comparison checks which hooks ran, for which page and in what order. The first test follows a
 * page through push, pop and a second push, including the attempt to pop the root. The second has
 * a page pop itself from its own bar button, and checks how long the popped page stays alive.
 */
#include "platform/uikit/navigation_controller.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace uikit {
namespace {

// Holds the log by reference, so the log must outlive each use of the page; the tests declare it
// first.
struct Recorder : ViewController {
  Recorder(std::string n, std::vector<std::string>& log) : name(std::move(n)), log(log) {}
  void loadView() override {
    ViewController::loadView();
    log.push_back(name + " load");
  }
  void viewWillAppear(bool animated) override { log.push_back(name + (animated ? " appear animated" : " appear")); }
  std::string name;
  std::vector<std::string>& log;
};

TEST(NavigationController, PushLoadsOnceAndPopUncovers) {
  std::vector<std::string> log;
  NavigationController nav;
  auto root = std::make_shared<Recorder>("root", log);
  auto child = std::make_shared<Recorder>("child", log);
  nav.pushViewController(root, false);
  nav.pushViewController(child, true);
  EXPECT_EQ(child->navigationController(), &nav);
  EXPECT_EQ(nav.topViewController(), child.get());
  auto popped = nav.popViewControllerAnimated(true);
  EXPECT_EQ(popped, child);
  EXPECT_EQ(child->navigationController(), nullptr);
  // The refused pop must leave no trace in the log either: no second "root appear animated" is
  // expected below.
  EXPECT_EQ(nav.popViewControllerAnimated(true), nullptr) << "the root page stays";
  // The child kept its view from the first push, so the expected log ends with "child appear" and
  // has no second "child load".
  nav.pushViewController(child, false);
  EXPECT_EQ(log, (std::vector<std::string>{"root load", "root appear", "child load", "child appear animated",
                                           "root appear animated", "child appear"}));
}

TEST(NavigationController, APageThatPopsItselfLivesUntilItReturns) {
  std::vector<std::string> log;
  NavigationController nav;
  nav.pushViewController(std::make_shared<Recorder>("root", log), false);
  auto child = std::make_shared<Recorder>("child", log);
  // Observes the page without keeping it alive.
  std::weak_ptr<ViewController> watch = child;
  child->navigationItem().setRightBarButtonItem(std::make_shared<BarButtonItem>(BarButtonItem{
      BarButtonSystemItem::Save, [&nav, &watch] {
        nav.popViewControllerAnimated(true);
        // The pop's result is discarded, yet the page must survive until its own action returns.
        EXPECT_FALSE(watch.expired());
      }}));
  nav.pushViewController(child, false);
  // This copy of the shared pointer keeps the running closure alive independently of the page that
  // owns the button.
  auto item = child->navigationItem().rightBarButtonItem();
  // From here the test holds no owning reference to the page.
  child.reset();
  item->action();
  // The popped page must be released by the time this next push is done.
  nav.pushViewController(std::make_shared<Recorder>("other", log), false);
  EXPECT_TRUE(watch.expired());
}

}  // namespace
}  // namespace uikit
