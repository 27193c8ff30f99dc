// Watching the photos folder on the real run loop: GIO file monitors (inotify) on the photos folder
// and on each album folder. A change drops the kept listing and, once the changes have settled for a
// moment, reads the folder again on a worker thread, so the next pick finds it done.
#pragma once

#include <filesystem>
#include <memory>

#include "platform/foundation/glib_run_loop.h"
#include "platform/photos/album_listing.h"

namespace photos {

class FolderWatch {
 public:
  // Watches from now on; the loop and the listing must outlive the watch.
  FolderWatch(foundation::GlibRunLoop& loop, std::filesystem::path folder, std::shared_ptr<AlbumListing> listing);
  ~FolderWatch();
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  struct Monitors;

 private:
  std::shared_ptr<Monitors> monitors_;
};

}  // namespace photos
