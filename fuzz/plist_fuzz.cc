// Any bytes: parse() gives a value or none without crashing, and whatever it reads the writer turns
// into a document parse() reads again.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/foundation/plist.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace plist = foundation::plist;
  const auto value = plist::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (value && !plist::parse(plist::toXml(*value))) std::abort();
  return 0;
}
