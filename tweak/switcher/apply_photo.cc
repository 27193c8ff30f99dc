/*
 * Turns one photo into the saved wallpaper of one screen. applyPhoto settles the blur first,
 * because it belongs to the key of a prepared image as well as to the image itself. It then takes
 * a matching prepared image or has wallpaperImage make one, and saves the result through a
 * platform controller. Code that prepares images ahead has to build its key and image with the
 * same helpers, or the two would not match.
 */
#include "tweak/switcher/apply_photo.h"

#include <algorithm>
#include <memory>
#include <string>

#include "tweak/switcher/blur_photo.h"

namespace tweak {
namespace {

using ObjectRef = std::shared_ptr<objc::Object>;

constexpr const char* kWallpaperControllerClass = "PLStaticWallpaperImageViewController";
constexpr const char* kSkippedPhotoFormat = " [Lumiroll] Skipped a photo that cannot be read: %@ (%@)";

// Keeps a log entry on one line even when the file name or the reason holds a line break: "a\nb"
// becomes "a b".
std::string oneLine(std::string text) {
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

}  // namespace

std::optional<std::int32_t> blurFor(const ModeSettings& settings, std::int32_t screenCode) {
  // Strength 0 gives a radius of 0, which is not the same as none: the keys differ, and the image
  // still goes through blurPhoto. With blur on for the screen, a strength of 55 gives 40.
  if (!settings.blurEnabled || !blurRuleApplies(settings.blurMode, screenCode)) return std::nullopt;
  return clampedBlurStrength(settings.blurStrength);
}

std::optional<PreparedKey> preparedKeyFor(const photos::Asset& asset, const std::string& album, std::int64_t index,
                                          imaging::Size screen, std::optional<std::int32_t> blur) {
  std::optional<std::string> version = asset.contentVersion();
  if (!version) return std::nullopt;
  return PreparedKey{*version, asset.fileName(), album, index, screen, blur};
}

imaging::ImageRef wallpaperImage(const photos::Asset& asset, imaging::Size screen, std::optional<std::int32_t> blur,
                                 std::string* why, bool* unreadable) {
  // A blurred photo needs no more detail than survives its blur, which can be decoded faster.
  imaging::ImageRef image = blur && *blur > 0 ? asset.fullScreenImageForBlur(screen, *blur, why)
                                              : asset.fullScreenImage(screen, why);
  if (!image) {
    // Only a failed read sets the flag. A blur that yields nothing also returns null but leaves it
    // unset, so a caller can tell the two apart.
    if (unreadable) *unreadable = true;
    return nullptr;
  }
  if (blur) image = blurPhoto(image, *blur);
  return image;
}

Applied applyPhoto(const PhotoApplier& applier, const photos::Asset& asset, std::int32_t screenCode) {
  springboard::Environment& env = applier.env;
  const ModeSettings& settings = applier.settings;

  const std::optional<std::int32_t> blur = blurFor(settings, screenCode);
  imaging::ImageRef image;
  if (applier.prepared && applier.prepared->holds(screenCode)) {
    // Without a key the slot is left as it is and the image is made below.
    if (auto key = preparedKeyFor(asset, applier.album, applier.index, env.screen, blur)) {
      image = applier.prepared->take(screenCode, *key);
    }
  }
  if (!image) {
    std::string why;
    bool unreadable = false;
    image = wallpaperImage(asset, env.screen, blur, &why, &unreadable);
    if (unreadable) {
      const std::string name = asset.fileName();
      // Once per file of each album (an album name holds no slash).
      if (!applier.loggedUnreadable || applier.loggedUnreadable->insert(applier.album + '/' + name).second) {
        env.log.log(oneLine(foundation::formatObjects(kSkippedPhotoFormat, {name, why.empty() ? "unknown" : why})));
      }
      return Applied::Unreadable;
    }
  }

  objc::Runtime& runtime = env.runtime;
  auto allocated = objc::as<ObjectRef>(runtime.sendToClass(kWallpaperControllerClass, "alloc"));
  if (!allocated || !*allocated) return Applied::Saved;
  auto initialised = objc::as<ObjectRef>(runtime.send(allocated->get(), "initWithUIImage:", {image}));
  if (!initialised || !*initialised) return Applied::Saved;  // a failed init has freed the allocation
  objc::Object* controller = initialised->get();

  runtime.send(controller, "setSaveWallpaperData:", {true});
  // _savePhoto is sent no screen, so the controller has to carry the code before that call.
  runtime.object_setInstanceVariable(controller, "_wallpaperMode", static_cast<std::intptr_t>(screenCode));
  applier.origins.mark(controller, applier.mode);
  // The platform answers false when it could not write the file; an answer of nothing counts as saved.
  const std::optional<bool> saved = objc::as<bool>(runtime.send(controller, "_savePhoto"));
  // The origins are keyed by address, so the entry goes before the release: a later controller at
  // the same address would otherwise inherit this mode.
  applier.origins.forget(controller);
  runtime.send(controller, "release");
  return saved.value_or(true) ? Applied::Saved : Applied::NotSaved;
}

}  // namespace tweak
