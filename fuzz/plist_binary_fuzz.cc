// Any bytes after the binary magic through the binary reader: a value or none, never a crash or a
// read outside the file; whatever it reads XML carries back unchanged.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/foundation/plist.h"
#include "platform/foundation/plist_readers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace plist = foundation::plist;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (bytes.substr(0, 8) != plist::detail::kBinaryMagic) return 0;
  const auto value = plist::detail::parseBinary(bytes);
  if (!value) return 0;
  const std::string written = plist::toXml(*value);
  const auto again = plist::parse(written);
  if (!again || plist::toXml(*again) != written) std::abort();
  return 0;
}
