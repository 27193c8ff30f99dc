// The real photo library: the albums of a photos folder on disk (see folder_scan.h for what counts).
// By default the photos folder is /var/mobile/Media/Albums under the device root.
#pragma once

#include <filesystem>
#include <memory>

#include "platform/foundation/device_root.h"
#include "platform/foundation/run_loop.h"
#include "platform/imaging/image.h"
#include "platform/photos/album_listing.h"
#include "platform/photos/library.h"

namespace photos {

class FolderWatch;

class FolderLibrary : public LibraryFactory {
 public:
  // The loop must outlive every walk started on this library's objects. `screen` stands in when an
  // asset is asked for its full-screen image with an empty size.
  // `settle`: as AlbumListing's (tests shorten it).
  FolderLibrary(foundation::RunLoop& loop, std::filesystem::path photosFolder, imaging::Size screen,
                std::chrono::nanoseconds settle = AlbumListing::kSettle);

  static std::filesystem::path defaultFolder(const foundation::DeviceRoot& root) {
    return root.resolve(foundation::kPhotosFolder);
  }

  ~FolderLibrary() override;

  // Each walk sees the folder as it is when the walk runs on the loop, so albums and photos added
  // since are seen; the listing is kept between walks while the folders are unchanged (AlbumListing),
  // and on the real loop the folder is watched (FolderWatch). A photos folder that is missing or
  // cannot be read calls the failure block, with the folder and the reason in the error's
  // description. An asset decodes its file when asked for its full-screen image.
  std::unique_ptr<Library> makeLibrary() override;

  const std::filesystem::path& photosFolder() const;
  AlbumListing& listing() const;

  struct Config;

 private:
  foundation::RunLoop& loop_;
  std::shared_ptr<const Config> config_;
  std::unique_ptr<FolderWatch> watch_;
};

}  // namespace photos
