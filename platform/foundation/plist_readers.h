// The two readers behind parse(): each takes a whole document and gives its root value, or none when
// the document is malformed, truncated, holds a type this system has no value for, or nests containers
// deeper than kMaxDepth.
#pragma once

#include <optional>
#include <string_view>

#include "platform/foundation/plist.h"

namespace foundation::plist::detail {

inline constexpr std::string_view kBinaryMagic = "bplist00";

std::optional<Value> parseXml(std::string_view document);
std::optional<Value> parseBinary(std::string_view document);

}  // namespace foundation::plist::detail
