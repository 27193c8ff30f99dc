// CoreGraphics geometry in points: CGPoint, CGSize, CGRect.
#pragma once

namespace uikit {

struct Point {
  double x = 0;
  double y = 0;
  bool operator==(const Point&) const = default;
};

struct Size {
  double width = 0;
  double height = 0;
  bool operator==(const Size&) const = default;
};

struct Rect {
  Point origin;
  Size size;
  bool operator==(const Rect&) const = default;
};

// CGRectMake
constexpr Rect makeRect(double x, double y, double width, double height) { return {{x, y}, {width, height}}; }

}  // namespace uikit
