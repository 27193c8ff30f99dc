// An in-memory photo library for tests: groups and photos set up by the test, with the same calling
// contract as the real library (callbacks posted to the run loop, a closing call, an error path).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/run_loop.h"
#include "platform/imaging/image.h"
#include "platform/photos/library.h"

namespace photos {

class MemoryLibrary : public LibraryFactory {
 public:
  struct Photo {
    std::string fileName;
    std::shared_ptr<imaging::Image> image;  // null: cannot be decoded
  };

  // The loop must outlive every walk started on this library's objects.
  explicit MemoryLibrary(foundation::RunLoop& loop);

  // Appends a group; groups are listed in the order added. A group may have no name.
  void addGroup(std::optional<std::string> name, std::vector<Photo> photos);
  // While denied, every walk calls its failure block with kAccessDeniedDescription. Decided when the
  // walk runs, not when it is started.
  void denyAccess(bool denied);

  // Each library object sees the groups as they are when its walk runs. Assets give the photo fitted
  // inside the screen, its origin recorded (album = the group's name, or empty; index; file name).
  std::unique_ptr<Library> makeLibrary() override;

  struct State;

 private:
  foundation::RunLoop& loop_;
  std::shared_ptr<State> state_;
};

}  // namespace photos
