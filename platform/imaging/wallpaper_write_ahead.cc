/*
 * Prepares wallpaper files before they are needed and hands each over once. A write encodes and
 * stages without the lock, then stores the staged file under its screen code; a take removes that
 * entry and returns its file only for the same image object. The mutex guards the stored entries
 * and the closed flag, which close sets for good.
 */
#include "platform/imaging/wallpaper_write_ahead.h"

#include <cerrno>
#include <span>
#include <variant>

#include "platform/imaging/encode.h"

namespace imaging {

std::optional<foundation::ReplaceFailure> WallpaperWriteAhead::write(int screenCode, const ImageRef& image) {
  using foundation::ReplaceFailure;
  using foundation::ReplaceStep;
  const auto file = files_.find(screenCode);
  if (file == files_.end() || !image) return ReplaceFailure{ReplaceStep::CreateTemporary, EINVAL, {}};
  {
    // Held only for the check: encoding and file writing are slow, and a take or close on another
    // thread would wait for them. Hence the second look at the flag below.
    std::lock_guard lock(mutex_);
    if (closed_) return ReplaceFailure{ReplaceStep::CreateTemporary, ECANCELED, file->second};
  }
  auto bytes = encodeImage(*image, ImageFormat::Jpeg, {quality_});
  if (!bytes) return ReplaceFailure{ReplaceStep::Write, EINVAL, file->second};
  auto staged = foundation::stageReplacement(fileSystem_, file->second, std::as_bytes(std::span(*bytes)));
  std::lock_guard lock(mutex_);
  if (auto* failure = std::get_if<ReplaceFailure>(&staged)) {
    written_.erase(screenCode);  // what it held is no longer the next wallpaper
    return *failure;
  }
  // Closed meanwhile: the staged file goes as it is dropped here.
  if (closed_) return ReplaceFailure{ReplaceStep::CreateTemporary, ECANCELED, file->second};
  // When two writes for one screen overlap, the one that gets here last is kept.
  written_.insert_or_assign(screenCode, Written{image, std::move(std::get<foundation::StagedReplacement>(staged))});
  return std::nullopt;
}

std::optional<foundation::StagedReplacement> WallpaperWriteAhead::take(int screenCode, const Image& image) {
  std::lock_guard lock(mutex_);
  auto it = written_.find(screenCode);
  if (it == written_.end()) return std::nullopt;
  std::optional<foundation::StagedReplacement> file;
  // The weak reference rules out another image at a reused address.
  if (it->second.image.lock().get() == &image) file = std::move(it->second.file);
  written_.erase(it);
  return file;
}

void WallpaperWriteAhead::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  written_.clear();
}

}  // namespace imaging
