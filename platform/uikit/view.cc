/*
 * Keeps the two directions of the view tree in step: owning pointers down to the children, a plain
 * pointer up to the parent.
 */
#include "platform/uikit/view.h"

#include <algorithm>

namespace uikit {

View::~View() {
  // Children may be held elsewhere and outlive this view, so their parent pointers must not
  // dangle.
  for (auto& child : subviews_) child->superview_ = nullptr;
}

void View::addSubview(const std::shared_ptr<View>& view) {
  if (!view || view.get() == this) return;
  std::shared_ptr<View> keep = view;  // the old parent may hold the last reference
  // Detaching first keeps a view in one list at a time; adding it again to the same parent moves
  // it to the top.
  keep->removeFromSuperview();
  keep->superview_ = this;
  subviews_.push_back(std::move(keep));
}

void View::removeFromSuperview() {
  View* parent = superview_;
  if (!parent) return;
  superview_ = nullptr;
  auto& siblings = parent->subviews_;
  // This may release the last reference to this view, so superview_ is cleared beforehand and no
  // member is touched afterwards.
  siblings.erase(std::remove_if(siblings.begin(), siblings.end(), [this](const auto& v) { return v.get() == this; }),
                 siblings.end());
}

}  // namespace uikit
