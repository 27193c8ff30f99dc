#include "platform/uikit/label.h"

namespace uikit {

Label::~Label() = default;

}  // namespace uikit
