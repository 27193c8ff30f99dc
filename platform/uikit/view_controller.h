// UIViewController with its navigation item, and UIBarButtonItem.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/view.h"

namespace uikit {

class NavigationController;

// UIBarButtonSystemItem
enum class BarButtonSystemItem { Done = 0, Cancel = 1, Edit = 2, Save = 3, Add = 4 };

// UIBarButtonItem initWithBarButtonSystemItem:target:action: the action is bound to its target.
struct BarButtonItem {
  BarButtonSystemItem systemItem;
  std::function<void()> action;
};

// UINavigationItem: what the navigation bar shows while its controller is on top.
class NavigationItem {
 public:
  const std::shared_ptr<BarButtonItem>& rightBarButtonItem() const { return right_; }
  void setRightBarButtonItem(std::shared_ptr<BarButtonItem> item) { right_ = std::move(item); }

 private:
  std::shared_ptr<BarButtonItem> right_;
};

class ViewController : public std::enable_shared_from_this<ViewController> {
 public:
  ViewController() = default;
  virtual ~ViewController();
  ViewController(const ViewController&) = delete;
  ViewController& operator=(const ViewController&) = delete;

  const std::optional<std::string>& title() const { return title_; }
  virtual void setTitle(std::string title) { title_ = std::move(title); }
  NavigationItem& navigationItem() { return navigationItem_; }
  // The navigation controller whose stack holds this controller, or none.
  NavigationController* navigationController() const { return navigationController_; }

  // Makes the view; subclasses call the superclass first. Runs once, before the view first appears.
  virtual void loadView();
  // The view is about to come into view: pushed, or uncovered by a pop.
  virtual void viewWillAppear(bool animated);
  bool isViewLoaded() const { return view_ != nullptr; }
  void loadViewIfNeeded();
  View* view() const { return view_.get(); }

 private:
  friend class NavigationController;
  std::optional<std::string> title_;
  NavigationItem navigationItem_;
  NavigationController* navigationController_ = nullptr;
  std::shared_ptr<View> view_;
};

}  // namespace uikit
