#include "platform/foundation/plist_file_cache.h"

#include <sys/stat.h>

namespace foundation::plist {

std::shared_ptr<const Dictionary> DictionaryFileCache::read() {
  struct stat st {};
  if (::stat(path_.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    identity_.reset();
    held_.reset();
    readDictionaryFile(path_, log_);  // says once what stands in the file's place
    return nullptr;
  }
  const Identity now{st.st_dev, st.st_ino, st.st_size,
                     static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec,
                     static_cast<long long>(st.st_ctim.tv_sec) * 1000000000LL + st.st_ctim.tv_nsec};
  if (identity_ && *identity_ == now && held_) return held_;
  std::optional<Dictionary> read = readDictionaryFile(path_, log_);
  identity_ = now;
  held_ = read ? std::make_shared<const Dictionary>(std::move(*read)) : nullptr;
  if (!held_) identity_.reset();  // an unreadable file is tried again next time
  return held_;
}

}  // namespace foundation::plist
