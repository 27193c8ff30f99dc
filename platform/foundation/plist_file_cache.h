// A preferences file read again only when it has changed, so the many getters of one page refresh
// share one read of it (a file of a million keys is parsed once, not once a row).
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>

#include "platform/foundation/log.h"
#include "platform/foundation/plist.h"

namespace foundation::plist {

class DictionaryFileCache {
 public:
  // `log` as for readDictionaryFile; it must outlive the cache.
  DictionaryFileCache(std::filesystem::path path, Log* log) : path_(std::move(path)), log_(log) {}

  // The dictionary the file holds now, as readDictionaryFile gives it; null for none. Every writer
  // replaces the file (a new inode), so the file's identity, size and times tell a change; the last
  // read is given again while they stay the same.
  std::shared_ptr<const Dictionary> read();
  // Forgets the last read (after this process wrote the file, say).
  void forget() { held_.reset(); }

 private:
  struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long long modifiedNs = 0;
    long long changedNs = 0;
    bool operator==(const Identity&) const = default;
  };

  std::filesystem::path path_;
  Log* log_;
  std::optional<Identity> identity_;
  std::shared_ptr<const Dictionary> held_;
};

}  // namespace foundation::plist
