#include "platform/photos/folder_library.h"

#include <sys/stat.h>

#include <utility>
#include <vector>

#include "platform/imaging/decode.h"
#include "platform/imaging/image_origins.h"
#include "platform/photos/folder_scan.h"
#include "platform/photos/folder_watch.h"
#include "platform/foundation/glib_run_loop.h"
#include "platform/photos/group_walk.h"

namespace photos {

struct FolderLibrary::Config {
  std::filesystem::path folder;
  imaging::Size screen;
  std::shared_ptr<AlbumListing> listing;
  std::weak_ptr<const Config> self;  // lets an asset made during a walk keep the configuration alive
};

namespace {

// The asset a detached() copy is: everything it reads owned by itself.
struct OwnedAssetData {
  std::shared_ptr<const FolderLibrary::Config> config;
  ScannedAlbum album;  // its name and folder; no photos
  ScannedPhoto photo;
};

class FolderAsset final : public Asset {
 public:
  FolderAsset(const FolderLibrary::Config& config, const ScannedAlbum& album, std::int64_t index,
              const ScannedPhoto& photo)
      : config_(config), album_(album), index_(index), photo_(photo) {}
  FolderAsset(std::shared_ptr<const OwnedAssetData> owned, std::int64_t index)
      : config_(*owned->config), album_(owned->album), index_(index), photo_(owned->photo), owned_(std::move(owned)) {}

  std::shared_ptr<const Asset> detached() const override {
    auto owned = std::make_shared<const OwnedAssetData>(OwnedAssetData{
        std::shared_ptr<const FolderLibrary::Config>(config_.self), {album_.name, album_.folder, {}, album_.unreadable},
        photo_});
    return std::make_shared<FolderAsset>(std::move(owned), index_);
  }

  std::optional<std::string> contentVersion() const override {
    std::optional<std::filesystem::path> path = resolveInside(config_.folder, album_.pathOf(photo_));
    struct stat st {};
    if (!path || ::stat(path->c_str(), &st) != 0) return std::nullopt;
    return path->string() + "|" + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + "|" +
           std::to_string(st.st_size) + "|" + std::to_string(st.st_mtim.tv_sec) + "." +
           std::to_string(st.st_mtim.tv_nsec) + "|" + std::to_string(st.st_ctim.tv_sec) + "." +
           std::to_string(st.st_ctim.tv_nsec);
  }

  std::string fileName() const override { return photo_.fileName; }

  bool knownUnreadable() const override { return album_.unreadable && album_.unreadable->marked(index_); }

  imaging::ImageRef fullScreenImage(imaging::Size screen, std::string* why) const override {
    return decoded(screen, 0, why);
  }
  imaging::ImageRef fullScreenImageForBlur(imaging::Size screen, double sigma, std::string* why) const override {
    return decoded(screen, sigma, why);
  }

 private:
  // sigma > 0: the image is blurred that much next.
  imaging::ImageRef decoded(imaging::Size screen, double sigma, std::string* why) const {
    if (screen.width <= 0 || screen.height <= 0) screen = config_.screen;
    // Checked again here: the file may have been swapped for a symlink since the scan.
    std::optional<std::filesystem::path> path = resolveInside(config_.folder, album_.pathOf(photo_));
    if (!path) {
      if (why) *why = "not a photo inside the photos folder any more";
      markUnreadable();
      return nullptr;
    }
    imaging::DecodeResult decoded = imaging::decodeFullScreenForBlur(*path, screen, sigma);
    if (!decoded.image) {
      markUnreadable();
      // The caller names the photo itself; the reason alone keeps the machine's folders out of logs.
      const std::string prefix = path->string() + ": ";
      if (why) *why = decoded.error.starts_with(prefix) ? decoded.error.substr(prefix.size()) : decoded.error;
      return nullptr;
    }
    imaging::recordOrigin(decoded.image, {album_.name, index_, photo_.fileName});
    return decoded.image;
  }

  // Until the folder is read again, which any change to it brings about (FolderWatch, AlbumListing).
  void markUnreadable() const {
    if (album_.unreadable) album_.unreadable->mark(index_);
  }

  const FolderLibrary::Config& config_;
  // Referred to, not copied: a walk through a large album makes an asset of each photo it passes.
  const ScannedAlbum& album_;
  std::int64_t index_;
  const ScannedPhoto& photo_;
  std::shared_ptr<const OwnedAssetData> owned_;  // what a detached copy refers into
};

class FolderGroup final : public Group {
 public:
  FolderGroup(const FolderLibrary::Config& config, const ScannedAlbum& album) : config_(config), album_(album) {}

  std::optional<std::string> name() const override { return album_.name; }
  std::int64_t numberOfAssets() const override { return static_cast<std::int64_t>(album_.photos.size()); }
  // Each asset made as it is handed over: a walk that stops at one photo of a large album makes
  // nothing for the others.
  void enumerateAssets(const AssetBlock& block) const override {
    if (!block) return;
    bool stop = false;
    std::int64_t index = 0;
    for (const auto& photo : album_.photos) {
      const FolderAsset asset(config_, album_, index, photo);
      block(&asset, index++, stop);
      if (stop) return;
    }
    block(nullptr, -1, stop);
  }

  void enumerateAssetsAt(std::int64_t index, const AssetBlock& block) const override {
    if (!block || index < 0 || index >= numberOfAssets()) return;
    const FolderAsset asset(config_, album_, index, album_.photos[static_cast<std::size_t>(index)]);
    bool stop = false;
    block(&asset, index, stop);
  }

 private:
  const FolderLibrary::Config& config_;
  const ScannedAlbum& album_;
};

class FolderLibraryObject final : public Library {
 public:
  FolderLibraryObject(foundation::RunLoop& loop, std::shared_ptr<const FolderLibrary::Config> config)
      : loop_(loop), config_(std::move(config)) {}

  void enumerateGroups(std::uint32_t types, GroupBlock groups, FailureBlock failure) override {
    // The task owns everything it uses, so this object may be gone by the time it runs.
    loop_.post([config = config_, types, groups = std::move(groups), failure = std::move(failure)] {
      // The kept listing while the folders are as they were; the folder read again otherwise.
      const std::shared_ptr<const FolderScan> kept = config->listing->current();
      const FolderScan& scan = *kept;
      if (scan.error) {
        if (failure) failure(*scan.error);
        return;
      }
      // The groups refer into `scan` and `config`, both alive until the walk is over.
      std::vector<FolderGroup> listed;
      if (listsAlbums(types)) {
        listed.reserve(scan.albums.size());
        for (const auto& album : scan.albums) listed.emplace_back(*config, album);
      }
      std::vector<const Group*> pointers;
      for (const auto& group : listed) pointers.push_back(&group);
      walkGroups(pointers, groups);
    });
  }

 private:
  foundation::RunLoop& loop_;
  std::shared_ptr<const FolderLibrary::Config> config_;
};

}  // namespace

FolderLibrary::FolderLibrary(foundation::RunLoop& loop, std::filesystem::path photosFolder, imaging::Size screen,
                             std::chrono::nanoseconds settle)
    : loop_(loop) {
  auto config =
      std::make_shared<Config>(Config{photosFolder, screen, std::make_shared<AlbumListing>(photosFolder, settle), {}});
  config->self = config;
  config_ = std::move(config);
  // The first walk after start finds the folder read already, off the main thread. On the real loop
  // the folder is watched, and read again ahead whenever it changes.
  if (auto* real = dynamic_cast<foundation::GlibRunLoop*>(&loop)) {
    watch_ = std::make_unique<FolderWatch>(*real, photosFolder, config_->listing);
  } else {
    config_->listing->scanAhead();
  }
}

FolderLibrary::~FolderLibrary() = default;

AlbumListing& FolderLibrary::listing() const { return *config_->listing; }

std::unique_ptr<Library> FolderLibrary::makeLibrary() { return std::make_unique<FolderLibraryObject>(loop_, config_); }

const std::filesystem::path& FolderLibrary::photosFolder() const { return config_->folder; }

}  // namespace photos
