// The merge-and-write round trip on any file: the file as it was plus the one key is what reads back;
// a file that held no readable dictionary is kept aside byte for byte and the new file holds the key.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/foundation/plist.h"

namespace {

namespace fs = std::filesystem;
namespace plist = foundation::plist;

const fs::path& folder() {
  static const fs::path path = [] {
    std::string pattern = (fs::temp_directory_path() / "merge-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    return fs::path(pattern);
  }();
  return path;
}

std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path file = folder() / "com.dervaki.lumiroll.plist";
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(folder(), ignored)) fs::remove(entry.path(), ignored);
  const std::string before(reinterpret_cast<const char*>(data), size);
  {
    std::ofstream out(file, std::ios::binary);
    out.write(before.data(), static_cast<std::streamsize>(before.size()));
  }
  const auto held = plist::parse(before);
  const bool readable = held && held->is<plist::Dictionary>();
  if (!plist::mergeAndWrite(file, "lumirollEnabled", plist::Value(size % 2 == 0))) std::abort();
  const auto after = plist::readDictionaryFile(file);
  if (!after) std::abort();
  plist::Dictionary want = readable ? *held->get<plist::Dictionary>() : plist::Dictionary{};
  want.insert_or_assign("lumirollEnabled", plist::Value(size % 2 == 0));
  if (plist::toXml(*after) != plist::toXml(want)) std::abort();
  if (!readable && !before.empty() && contents(folder() / "com.dervaki.lumiroll.plist.unreadable") != before) {
    std::abort();
  }
  return 0;
}
