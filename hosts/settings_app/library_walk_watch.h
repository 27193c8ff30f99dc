// The Settings app's photo libraries, telling the host each time a walk of the groups has ended (the
// closing call, a stop, or the failure), so a host that draws pages can redraw the rows an album
// picker has just inserted.
#pragma once

#include <functional>
#include <memory>

#include "platform/photos/library.h"

namespace hosts {

class LibraryWalkWatch final : public photos::LibraryFactory {
 public:
  explicit LibraryWalkWatch(photos::LibraryFactory& libraries) : libraries_(libraries) {}
  // Called on the main loop after the walk's own last callback has run.
  void onWalkEnded(std::function<void()> ended) { *ended_ = std::move(ended); }

  std::unique_ptr<photos::Library> makeLibrary() override;

 private:
  photos::LibraryFactory& libraries_;
  // Shared with the walks, which may outlive a library object.
  std::shared_ptr<std::function<void()>> ended_ = std::make_shared<std::function<void()>>();
};

}  // namespace hosts
