// UIColor: an RGBA colour with components from 0 to 1.
#pragma once

namespace uikit {

struct Color {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;
  bool operator==(const Color&) const = default;

  // colorWithRed:green:blue:alpha: components outside 0..1 are clamped, as the platform draws them.
  static Color colorWithRed(double red, double green, double blue, double alpha);
  static Color whiteColor() { return {1, 1, 1, 1}; }
  static Color blackColor() { return {0, 0, 0, 1}; }
};

}  // namespace uikit
