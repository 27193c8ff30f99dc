// Any bytes through the XML reader: a value or none, never a crash; whatever it reads the writer
// turns into a document that reads back to the same text.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/foundation/plist.h"
#include "platform/foundation/plist_readers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace plist = foundation::plist;
  const auto value = plist::detail::parseXml(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!value) return 0;
  const std::string written = plist::toXml(*value);
  const auto again = plist::parse(written);
  if (!again || plist::toXml(*again) != written) std::abort();
  return 0;
}
