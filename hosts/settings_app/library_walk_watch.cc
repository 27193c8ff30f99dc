/*
 * Wraps each library of the inner factory so that the host's callback runs after the caller's own
 * block has handled the end of a walk.
 */
#include "hosts/settings_app/library_walk_watch.h"

namespace hosts {
namespace {

class WatchedLibrary final : public photos::Library {
 public:
  WatchedLibrary(std::unique_ptr<photos::Library> library, std::shared_ptr<std::function<void()>> ended)
      : library_(std::move(library)), ended_(std::move(ended)) {}

  void enumerateGroups(std::uint32_t types, GroupBlock groups, FailureBlock failure) override {
    // The blocks hold this copy and not `this`, so they stay valid when the library object goes
    // before its walk ends.
    auto ended = ended_;
    library_->enumerateGroups(
        types,
        [groups = std::move(groups), ended](const photos::Group* group, bool& stop) {
          groups(group, stop);
          // Tested after the caller's block, which may have just set `stop`. A null group is the
          // closing call. The function is empty until onWalkEnded sets it, and calling an empty
          // one would throw.
          if ((!group || stop) && *ended) (*ended)();
        },
        [failure = std::move(failure), ended](const photos::Error& error) {
          failure(error);
          if (*ended) (*ended)();
        });
  }

 private:
  std::unique_ptr<photos::Library> library_;
  std::shared_ptr<std::function<void()>> ended_;
};

}  // namespace

std::unique_ptr<photos::Library> LibraryWalkWatch::makeLibrary() {
  return std::make_unique<WatchedLibrary>(libraries_.makeLibrary(), ended_);
}

}  // namespace hosts
