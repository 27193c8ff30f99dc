/*
 * Serves groups and photos held in memory through the asynchronous library interface. The factory
 * and the library objects it makes share one State by shared pointer, so a group added or access
 * denied later still reaches objects made earlier. A walk is posted to the run loop; when it runs,
 * it checks the denial flag, copies the groups into temporary group and asset objects, and hands
 * pointers to them to walkGroups. Those objects die with the task, so a block that needs an asset
 * for longer must take its detached() copy.
 */
#include "platform/photos/memory_library.h"

#include <utility>

#include "platform/imaging/decode.h"
#include "platform/imaging/image_origins.h"
#include "platform/photos/group_walk.h"

namespace photos {

struct MemoryLibrary::State {
  struct GroupData {
    std::optional<std::string> name;
    std::vector<Photo> photos;
  };
  std::vector<GroupData> groups;
  // No lock guards this flag or the groups, so setup calls and walks must not overlap on different
  // threads.
  bool denied = false;
};

namespace {

class MemoryAsset final : public Asset {
 public:
  MemoryAsset(MemoryLibrary::Photo photo, std::string album, std::int64_t index)
      : photo_(std::move(photo)), album_(std::move(album)), index_(index) {}

  std::string fileName() const override { return photo_.fileName; }

  // The copy shares ownership of the image, so it outlives the walk without duplicating pixels.
  std::shared_ptr<const Asset> detached() const override { return std::make_shared<MemoryAsset>(*this); }
  // The photo is its image object: replaced, never changed in place.
  std::optional<std::string> contentVersion() const override {
    return std::to_string(reinterpret_cast<std::uintptr_t>(photo_.image.get())) + "/" + photo_.fileName;
  }

  imaging::ImageRef fullScreenImage(imaging::Size screen, std::string* why) const override {
    if (!photo_.image) {
      if (why) *why = "The photo " + photo_.fileName + " cannot be decoded";
      return nullptr;
    }
    std::shared_ptr<imaging::Image> fitted = imaging::fitInside(*photo_.image, screen);
    if (!fitted) {
      if (why) *why = "The photo " + photo_.fileName + " cannot be fitted inside the screen";
      return nullptr;
    }
    imaging::recordOrigin(fitted, {album_, index_, photo_.fileName});
    return fitted;
  }

 private:
  MemoryLibrary::Photo photo_;
  std::string album_;
  std::int64_t index_;
};

class MemoryGroup final : public Group {
 public:
  explicit MemoryGroup(const MemoryLibrary::State::GroupData& data) : name_(data.name) {
    std::int64_t index = 0;
    // Indices follow position: three photos get 0, 1 and 2, which lets enumerateAssetsAt index the
    // vector directly.
    for (const auto& photo : data.photos) assets_.emplace_back(photo, name_.value_or(""), index++);
  }

  std::optional<std::string> name() const override { return name_; }
  std::int64_t numberOfAssets() const override { return static_cast<std::int64_t>(assets_.size()); }
  void enumerateAssets(const AssetBlock& block) const override { walkOwnAssets(assets_, block); }
  void enumerateAssetsAt(std::int64_t index, const AssetBlock& block) const override {
    // The range check must precede the unsigned cast: with three photos, both -1 and 3 return
    // without a call.
    if (!block || index < 0 || index >= numberOfAssets()) return;
    bool stop = false;
    block(&assets_[static_cast<std::size_t>(index)], index, stop);
  }

 private:
  std::optional<std::string> name_;
  std::vector<MemoryAsset> assets_;
};

class MemoryLibraryObject final : public Library {
 public:
  MemoryLibraryObject(foundation::RunLoop& loop, std::shared_ptr<MemoryLibrary::State> state)
      : loop_(loop), state_(std::move(state)) {}

  void enumerateGroups(std::uint32_t types, GroupBlock groups, FailureBlock failure) override {
    // The task owns everything it uses, so this object may be gone by the time it runs.
    loop_.post([state = state_, types, groups = std::move(groups), failure = std::move(failure)] {
      if (state->denied) {
        if (failure) failure(Error{kAccessDeniedDescription});
        return;
      }
      // A snapshot: the blocks may add groups while the walk runs.
      std::vector<MemoryGroup> listed;
      if (listsAlbums(types)) {
        for (const auto& data : state->groups) listed.emplace_back(data);
      }
      // Pointers are taken only once the list is full, because growing the vector could move its
      // groups and leave earlier pointers dangling.
      std::vector<const Group*> pointers;
      for (const auto& group : listed) pointers.push_back(&group);
      walkGroups(pointers, groups);
    });
  }

 private:
  foundation::RunLoop& loop_;
  std::shared_ptr<MemoryLibrary::State> state_;
};

}  // namespace

MemoryLibrary::MemoryLibrary(foundation::RunLoop& loop) : loop_(loop), state_(std::make_shared<State>()) {}

void MemoryLibrary::addGroup(std::optional<std::string> name, std::vector<Photo> photos) {
  // A group appended from inside a running walk's block first appears in the next walk, since the
  // current one iterates over its own copies.
  state_->groups.push_back({std::move(name), std::move(photos)});
}

void MemoryLibrary::denyAccess(bool denied) { state_->denied = denied; }

std::unique_ptr<Library> MemoryLibrary::makeLibrary() { return std::make_unique<MemoryLibraryObject>(loop_, state_); }

}  // namespace photos
