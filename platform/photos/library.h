// The photo library (AssetsLibrary): groups with names, assets in a fixed order per group, a count per
// group, callbacks on the main run loop after the starting call has returned, and an error path.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/imaging/image.h"

namespace photos {

// ALAssetsGroupAll
inline constexpr std::uint32_t kAllGroupTypes = 0xFFFFFFFFu;
// ALAssetsGroupAlbum: every group of these libraries is an album, so a walk whose types lack this bit
// lists no group (only the closing call).
inline constexpr std::uint32_t kAlbumGroupType = 1u << 1;

struct Error {
  std::string description;  // says what failed
};

// The description of the error a walk fails with while access to the photos is refused.
inline constexpr const char* kAccessDeniedDescription =
    "The user has denied this application access to the photo library.";

// ALAsset with its default representation.
class Asset {
 public:
  virtual ~Asset() = default;
  virtual std::string fileName() const = 0;
  // fullScreenImage of the default representation: the photo decoded, orientation applied, fitted
  // inside `screen` (aspect kept, never enlarged), with its origin recorded (imaging::recordOrigin).
  // None when the photo cannot be decoded; `why` then says what failed.
  virtual imaging::ImageRef fullScreenImage(imaging::Size screen, std::string* why = nullptr) const = 0;
  // The same image for a caller that blurs it next with standard deviation `sigma`: it may be decoded
  // only as finely as detail survives that blur (imaging::decodeFullScreenForBlur), which is cheaper.
  virtual imaging::ImageRef fullScreenImageForBlur(imaging::Size screen, double /*sigma*/,
                                                   std::string* why = nullptr) const {
    return fullScreenImage(screen, why);
  }

  // For work done ahead on another thread: a copy of the asset that stays valid after the walk and may
  // be read from any thread, and what the photo's content is now (a file's identity, size and
  // modification time), which changes whenever the photo may decode differently. Either is empty
  // when the library cannot tell; nothing is then prepared ahead for the asset.
  virtual std::shared_ptr<const Asset> detached() const { return nullptr; }
  virtual std::optional<std::string> contentVersion() const { return std::nullopt; }

  // Whether this photo failed to decode already and the library has seen no change to it since: it
  // would fail alike, so a caller may pass it over without trying (and without a cost per photo).
  virtual bool knownUnreadable() const { return false; }
};

// ALAssetsGroup
class Group {
 public:
  virtual ~Group() = default;
  // valueForProperty: ALAssetsGroupPropertyName
  virtual std::optional<std::string> name() const = 0;
  virtual std::int64_t numberOfAssets() const = 0;
  // enumerateAssetsUsingBlock: synchronous; the block gets each asset with index 0, 1, 2, ... in the
  // group's order until it sets `stop`; one closing call without an asset (index -1) follows the
  // last one unless the walk was stopped.
  using AssetBlock = std::function<void(const Asset* asset, std::int64_t index, bool& stop)>;
  virtual void enumerateAssets(const AssetBlock& block) const = 0;
  // enumerateAssetsAtIndexes: for one index: the block gets the asset at `index` once (no closing
  // call), or is not called when the group holds no such asset. Libraries that hold their assets in
  // order reach it at once; this walks to it.
  virtual void enumerateAssetsAt(std::int64_t index, const AssetBlock& block) const {
    if (index < 0) return;
    enumerateAssets([&](const Asset* asset, std::int64_t at, bool& stop) {
      if (!asset || at != index) return;
      block(asset, at, stop);
      stop = true;
    });
  }
};

// ALAssetsLibrary
class Library {
 public:
  virtual ~Library() = default;
  using GroupBlock = std::function<void(const Group* group, bool& stop)>;
  using FailureBlock = std::function<void(const Error& error)>;
  // enumerateGroupsWithTypes:usingBlock:failureBlock: returns at once. Later, on the main run loop,
  // the group block is called once per group in the library's order and once more without a group at
  // the end; or the failure block is called once. Setting `stop` ends the walk without the closing call.
  // A group (and its assets) is valid only during the call that hands it over. The walk keeps what it
  // needs alive by itself: the caller may drop this library object right after the starting call.
  virtual void enumerateGroups(std::uint32_t types, GroupBlock groups, FailureBlock failure) = 0;
};

// `ALAssetsLibrary alloc init`: every caller makes its own library object.
class LibraryFactory {
 public:
  virtual ~LibraryFactory() = default;
  virtual std::unique_ptr<Library> makeLibrary() = 0;
};

}  // namespace photos
