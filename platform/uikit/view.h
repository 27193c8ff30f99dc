// UIView: a rectangle in its parent's coordinates, an optional background colour, and subviews it
// owns. Views are shared: a view lives as long as a parent or a property holds it.
#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/uikit/color.h"
#include "platform/uikit/geometry.h"

namespace uikit {

class View {
 public:
  explicit View(Rect frame = {}) : frame_(frame) {}
  virtual ~View();
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  // What kind of view this is, for hosts that render the model ("view", "label", "datePicker", ...).
  virtual std::string_view kind() const { return "view"; }

  const Rect& frame() const { return frame_; }
  void setFrame(Rect frame) { frame_ = frame; }
  const std::optional<Color>& backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(Color color) { backgroundColor_ = color; }

  // addSubview: appends on top of the others; a view already held by another parent moves here.
  void addSubview(const std::shared_ptr<View>& view);
  void removeFromSuperview();
  const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
  View* superview() const { return superview_; }

 private:
  Rect frame_;
  std::optional<Color> backgroundColor_;
  std::vector<std::shared_ptr<View>> subviews_;
  View* superview_ = nullptr;
};

// The first view of that type in the tree under `root` (itself excluded), depth first.
template <typename T>
T* findSubview(const View& root) {
  for (const auto& child : root.subviews()) {
    if (auto* hit = dynamic_cast<T*>(child.get())) return hit;
    if (auto* deeper = findSubview<T>(*child)) return deeper;
  }
  return nullptr;
}

}  // namespace uikit
