/*
 * Works out a screen's size in points once, when it is constructed.
 */
#include "platform/uikit/screen.h"

namespace uikit {

Screen::Screen(int widthPixels, int heightPixels, double scale) : scale_(scale < 1 ? 1 : scale) {
  // Divides by the clamped scale_, so a scale of 0 cannot divide by zero.
  bounds_ = makeRect(0, 0, widthPixels / scale_, heightPixels / scale_);
}

}  // namespace uikit
