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

std::string oneLine(std::string text) {
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

}  // namespace

bool applyPhoto(const PhotoApplier& applier, const photos::Asset& asset, std::int32_t screenCode) {
  springboard::Environment& env = applier.env;
  const ModeSettings& settings = applier.settings;

  std::string why;
  imaging::ImageRef image = asset.fullScreenImage(env.screen, &why);
  if (!image) {
    const std::string name = asset.fileName();
    if (!applier.loggedUnreadable || applier.loggedUnreadable->insert(name).second) {
      env.log.log(oneLine(foundation::formatObjects(kSkippedPhotoFormat, {name, why.empty() ? "unknown" : why})));
    }
    return false;
  }
  if (settings.blurEnabled && blurRuleApplies(settings.blurMode, screenCode)) {
    image = blurPhoto(image, clampedBlurStrength(settings.blurStrength));
  }

  objc::Runtime& runtime = env.runtime;
  auto allocated = objc::as<ObjectRef>(runtime.sendToClass(kWallpaperControllerClass, "alloc"));
  if (!allocated || !*allocated) return true;
  auto initialised = objc::as<ObjectRef>(runtime.send(allocated->get(), "initWithUIImage:", {image}));
  if (!initialised || !*initialised) return true;  // a failed init has freed the allocation
  objc::Object* controller = initialised->get();

  runtime.send(controller, "setSaveWallpaperData:", {true});
  runtime.object_setInstanceVariable(controller, "_wallpaperMode", static_cast<std::intptr_t>(screenCode));
  applier.origins.mark(controller, applier.mode);
  runtime.send(controller, "_savePhoto");
  applier.origins.forget(controller);
  runtime.send(controller, "release");
  return true;
}

}  // namespace tweak
