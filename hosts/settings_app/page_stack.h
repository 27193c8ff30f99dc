// One person's way through the settings pages: a navigation stack of page objects of its own, over
// the app's loaded bundle. The scripted host has one; the web host one per browser tab, so that what
// a page holds between actions (a picker's time, the pages opened) is never another tab's.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/foundation/run_loop.h"
#include "platform/preferences/class_registry.h"
#include "platform/preferences/list_controller.h"
#include "platform/uikit/navigation_controller.h"

namespace hosts::settings_run {

// What the user asked that the app cannot do; the message says why.
struct SettingsAppError {
  std::string message;
};

class PageStack {
 public:
  PageStack(preferences::ClassRegistry& classes, foundation::RunLoop& loop) : classes_(classes), loop_(loop) {}
  PageStack(const PageStack&) = delete;
  PageStack& operator=(const PageStack&) = delete;

  // The page on top; throws when none is open.
  preferences::ListController& top();
  // The top page's row with that identifier, else the first without identifier with that label.
  preferences::SpecifierRef row(const std::string& id);

  // Each throws SettingsAppError when the row or page cannot do it, having changed nothing.
  void open(const std::string& className);           // a new page of that class on top
  void tap(const preferences::SpecifierRef& row);    // open its detail page or send its action
  void set(const preferences::SpecifierRef& row, std::string_view input);  // as valueForUserInput reads it
  void pick(const preferences::SpecifierRef& row, int minutesOfDay);       // its time picker, today
  void remove(const preferences::SpecifierRef& row);  // delete in edit mode
  void save();                                        // the navigation bar's right-hand button
  void back();

  uikit::NavigationController& navigation() { return nav_; }
  // Whether the row's cell holds a time picker (what pick() turns).
  static bool showsTimePicker(const preferences::SpecifierRef& row);

 private:
  preferences::ClassRegistry& classes_;
  foundation::RunLoop& loop_;
  uikit::NavigationController nav_;
};

// The name a person uses for a row: its identifier, else its label.
std::string rowName(const preferences::Specifier& row);

}  // namespace hosts::settings_run
