// One person's way through the settings pages: a navigation stack of page objects of its own, over
// the app's loaded bundle, and the step that opened each page. The scripted host has one; the web
// host one per browser tab, so that what a page holds between actions (a picker's time, the pages
// opened) is never another tab's.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/foundation/run_loop.h"
#include "platform/preferences/class_registry.h"
#include "platform/preferences/list_controller.h"
#include "platform/uikit/navigation_controller.h"

namespace hosts::settings_app {

// What the user asked that the app cannot do; the message says why. Nothing has changed when it is given.
struct Refusal {
  std::string message;
};

// What a step of the page stack gives: a thing found or a step done, or its refusal.
template <typename T>
class [[nodiscard]] Outcome {
 public:
  Outcome(T result) : result_(std::move(result)) {}
  Outcome(Refusal refusal) : result_(std::move(refusal)) {}
  explicit operator bool() const { return std::holds_alternative<T>(result_); }
  // Each only for the outcome it is: the result when true, the refusal when false.
  const T& operator*() const { return std::get<T>(result_); }
  const Refusal& refusal() const { return std::get<Refusal>(result_); }

 private:
  std::variant<T, Refusal> result_;
};

// A step that gives nothing but its being done.
struct Done {};
using StepOutcome = Outcome<Done>;

class PageStack {
 public:
  PageStack(preferences::ClassRegistry& classes, foundation::RunLoop& loop) : classes_(classes), loop_(loop) {}
  PageStack(const PageStack&) = delete;
  PageStack& operator=(const PageStack&) = delete;

  // The page on top, refused when none is open.
  Outcome<preferences::ListController*> top();
  // The top page's row with that identifier, else the first without identifier with that label.
  Outcome<preferences::SpecifierRef> row(const std::string& id);

  // Each is refused when the row or page cannot do it, having changed nothing.
  StepOutcome open(const std::string& className);           // a new page of that class on top
  StepOutcome tap(const preferences::SpecifierRef& row);    // open its detail page or send its action
  StepOutcome set(const preferences::SpecifierRef& row, std::string_view input);  // as valueForUserInput reads it
  StepOutcome pick(const preferences::SpecifierRef& row, int minutesOfDay);       // its time picker, today
  StepOutcome remove(const preferences::SpecifierRef& row);  // delete in edit mode
  StepOutcome save();                                        // the navigation bar's right-hand button
  StepOutcome back();

  // The steps that opened the pages above the first, bottom up: the name of the row tapped (rowName),
  // or the class opened. A page that closed itself (Save) takes its step along; the steps end below a
  // page that no step here opened.
  std::vector<std::string> steps() const;

  uikit::NavigationController& navigation() { return nav_; }
  // Whether the row's cell holds a time picker (what pick() turns).
  static bool showsTimePicker(const preferences::SpecifierRef& row);

 private:
  // Remembers `step` for the page on top when the action made it (it is none of `before`, the pages
  // open before the action).
  void opened(const std::vector<std::shared_ptr<uikit::ViewController>>& before, std::string step);

  preferences::ClassRegistry& classes_;
  foundation::RunLoop& loop_;
  uikit::NavigationController nav_;
  std::vector<std::pair<std::weak_ptr<uikit::ViewController>, std::string>> opened_;
};

// The name a person uses for a row: its identifier, else its label.
std::string rowName(const preferences::Specifier& row);

}  // namespace hosts::settings_app
