// parse(): the binary magic picks the binary reader, anything else is read as XML.
#include "platform/foundation/plist.h"
#include "platform/foundation/plist_readers.h"

namespace foundation::plist {

std::optional<Value> parse(std::string_view bytes) {
  if (bytes.substr(0, detail::kBinaryMagic.size()) == detail::kBinaryMagic) return detail::parseBinary(bytes);
  return detail::parseXml(bytes);
}

}  // namespace foundation::plist
