// UIFont: a font face by its PostScript name, at a size in points.
#pragma once

#include <string>

namespace uikit {

struct Font {
  std::string name;
  double pointSize = 0;
  bool operator==(const Font&) const = default;

  // fontWithName:size:
  static Font fontWithName(std::string name, double size) { return {std::move(name), size}; }
  // systemFontOfSize:
  static Font systemFontOfSize(double size) { return {"HelveticaNeue", size}; }
};

}  // namespace uikit
