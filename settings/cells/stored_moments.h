// The stored moments as the editor reads them.
#pragma once

#include <optional>

#include "platform/foundation/plist.h"

namespace settings {

// The array under `moments`: empty when the file or the key is missing; none when the value is not
// an array of texts (only a hand-edited file holds one).
std::optional<foundation::plist::Array> storedMoments(const foundation::plist::Dictionary* file);

}  // namespace settings
