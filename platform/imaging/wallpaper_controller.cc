/*
 * Backs both runtime classes with C++ objects and defines their methods as lambdas, some holding
 * the store or the runtime by reference. A save goes from alloc through initWithUIImage:, the save
 * flag and the screen code to _savePhoto, which writes through the store and then sends the
 * legibility message with a new provider. A replacement of that method may set motion on the
 * provider; the built-in method then hands whatever was set to the store. A receiver or argument
 * of the wrong type gives an empty answer.
 */
#include "platform/imaging/wallpaper_controller.h"

#include <cstdint>

namespace imaging {
namespace {

using objc::Args;
using ObjectRef = std::shared_ptr<objc::Object>;

class WallpaperController final : public objc::Object, public std::enable_shared_from_this<WallpaperController> {
 public:
  explicit WallpaperController(objc::Class& cls) : objc::Object(cls) {}

  ImageRef image;
  bool saveWallpaperData = false;

  // A count of 0 is final: a late retain does not revive a controller whose image is already gone.
  void retain() {
    if (retainCount_ > 0) ++retainCount_;
  }
  void release() {
    // Extra releases are ignored, so the count can't go below 0.
    if (retainCount_ == 0) return;
    if (--retainCount_ == 0) image.reset();  // the pixels go with the last reference
  }

 private:
  // Starts at 1 for the reference alloc hands out. It governs the image only: the object's memory
  // belongs to the shared pointers, so a message after the last release still finds a live object
  // while one of them remains.
  int retainCount_ = 1;
};

class LegibilityProvider final : public objc::Object {
 public:
  using objc::Object::Object;
  // None until setMotionEnabled: arrives, which is not the same as false: with none, the store's
  // wallpaper motion is left as it is.
  std::optional<bool> motionEnabled;
};

WallpaperController* controllerOf(objc::Object& self) { return dynamic_cast<WallpaperController*>(&self); }

// The provider argument of providerLegibilitySettingsChanged:, as whichever pointer it was given.
ObjectRef providerArgument(const Args& args) {
  if (auto p = objc::arg<ObjectRef>(args, 0)) return *p;
  return nullptr;
}

std::any sendLegibilityChange(objc::Runtime& runtime, objc::Object& controller) {
  objc::Class* providerClass = runtime.objc_getClass(kLegibilityProviderClass);
  if (!providerClass) return {};
  ObjectRef provider = std::make_shared<LegibilityProvider>(*providerClass);
  return runtime.send(&controller, "providerLegibilitySettingsChanged:", {provider});
}

}  // namespace

void registerWallpaperClasses(objc::Runtime& runtime, WallpaperStore& store) {
  objc::Class* base = runtime.objc_getClass("NSObject");
  objc::Class& providerClass = runtime.registerClass(kLegibilityProviderClass, base);
  runtime.defineMethod(providerClass, "setMotionEnabled:", objc::Imp([&store](objc::Object& self, const Args& args) {
                         auto* provider = dynamic_cast<LegibilityProvider*>(&self);
                         auto enabled = objc::arg<bool>(args, 0);
                         if (!provider || !enabled) return std::any{};
                         provider->motionEnabled = *enabled;
                         store.motionSet(*enabled);
                         return std::any{};
                       }));

  objc::Class& cls = runtime.registerClass(kWallpaperControllerClass, base, {kWallpaperModeVariable});
  runtime.defineMethod(
      cls, "alloc",
      objc::Imp([&cls](objc::Object&, const Args&) -> std::any {
        // The object must be owned by a shared pointer from the start, because init and retain
        // answer with shared_from_this, which throws without one.
        return ObjectRef(std::make_shared<WallpaperController>(cls));
      }),
      /*classMethod=*/true);
  runtime.defineMethod(cls, "initWithUIImage:", objc::Imp([](objc::Object& self, const Args& args) -> std::any {
                         WallpaperController* c = controllerOf(self);
                         if (!c) return {};
                         auto image = objc::arg<ImageRef>(args, 0);
                         // Two ways to fail: the argument is not an ImageRef, or it is one that
                         // holds null.
                         if (!image || !*image) {
                           c->release();  // a failed init frees the allocation and gives nil
                           return {};
                         }
                         c->image = *image;
                         return ObjectRef(c->shared_from_this());
                       }));
  runtime.defineMethod(cls, "setSaveWallpaperData:", objc::Imp([](objc::Object& self, const Args& args) {
                         WallpaperController* c = controllerOf(self);
                         if (auto save = objc::arg<bool>(args, 0); c && save) c->saveWallpaperData = *save;
                         return std::any{};
                       }));
  runtime.defineMethod(cls, "_savePhoto", objc::Imp([&store, &runtime](objc::Object& self, const Args&) {
                         WallpaperController* c = controllerOf(self);
                         if (!c || !c->saveWallpaperData || !c->image) return std::any{};
                         const auto code = self.instanceVariable(kWallpaperModeVariable).value_or(0);
                         // Checked before narrowing to int, which would drop the high bits: 2^32 +
                         // 1 would become 1 and overwrite a real screen's wallpaper.
                         const bool inRange = code >= INT32_MIN && code <= INT32_MAX;
                         // An empty answer means no save was tried; false, below, means it was
                         // tried and failed.
                         if (!inRange || !WallpaperStore::devicePathFor(static_cast<int>(code))) return std::any{};
                         if (!store.save(static_cast<int>(code), *c->image)) return std::any(false);
                         // Sent after the write, so a replacement that looks at the wallpaper file
                         // finds the new one.
                         sendLegibilityChange(runtime, self);
                         return std::any(true);
                       }));
  runtime.defineMethod(cls, "providerLegibilitySettingsChanged:",
                       objc::Imp([&store](objc::Object&, const Args& args) {
                         ObjectRef provider = providerArgument(args);
                         if (!provider) return std::any{};
                         if (auto motion = providerMotion(*provider)) store.takeWallpaperMotion(*motion);
                         return std::any{};
                       }));
  runtime.defineMethod(cls, "retain", objc::Imp([](objc::Object& self, const Args&) -> std::any {
                         WallpaperController* c = controllerOf(self);
                         if (!c) return {};
                         c->retain();
                         return ObjectRef(c->shared_from_this());
                       }));
  runtime.defineMethod(cls, "release", objc::Imp([](objc::Object& self, const Args&) {
                         if (WallpaperController* c = controllerOf(self)) c->release();
                         return std::any{};
                       }));
}

void reportLegibilityChange(objc::Runtime& runtime) {
  objc::Class* cls = runtime.objc_getClass(kWallpaperControllerClass);
  if (!cls) return;
  // alloc is a class method, so the class object receives it, not an instance. No init follows:
  // the controller has no image, and the legibility message doesn't need one.
  std::any made = runtime.send(&cls->classObject(), "alloc");
  auto controller = objc::as<ObjectRef>(made);
  if (!controller || !*controller) return;
  sendLegibilityChange(runtime, **controller);
  // Balances the reference alloc gave.
  runtime.send(controller->get(), "release");
}

std::optional<bool> providerMotion(const objc::Object& provider) {
  const auto* p = dynamic_cast<const LegibilityProvider*>(&provider);
  return p ? p->motionEnabled : std::nullopt;
}

}  // namespace imaging
