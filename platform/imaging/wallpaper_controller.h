// PLStaticWallpaperImageViewController in the object runtime, with the legibility provider it hands
// to providerLegibilitySettingsChanged:.
//
// The controller answers: class method alloc (a std::shared_ptr<objc::Object>); initWithUIImage: (an
// imaging::ImageRef; gives the controller back, or releases it and gives nil for anything else); setSaveWallpaperData: (bool);
// the instance variable "_wallpaperMode" (the screen code); _savePhoto; providerLegibilitySettingsChanged:
// (the provider, a std::shared_ptr<objc::Object>); retain and release.
//
// _savePhoto, when the controller has an image and saveWallpaperData is set, stores the image as the
// wallpaper of the screen "_wallpaperMode" names (a code other than 1 and 2 saves nothing) and answers
// whether the file was written (false, the old file kept, when the store could not write it; nothing
// for a code that names no screen). Once written it reports changed legibility: it sends providerLegibilitySettingsChanged: to the controller through
// the runtime, so replacements of that method run, with a fresh provider. The provider answers
// setMotionEnabled: (bool), which reaches the store's motion listeners. The controller's own
// providerLegibilitySettingsChanged: makes the wallpaper take the provider's motion setting.
#pragma once

#include <memory>

#include "platform/imaging/image.h"
#include "platform/imaging/wallpaper_store.h"
#include "platform/objc/runtime.h"

namespace imaging {

inline constexpr const char* kWallpaperControllerClass = "PLStaticWallpaperImageViewController";
inline constexpr const char* kLegibilityProviderClass = "PLWallpaperLegibilityProvider";
inline constexpr const char* kWallpaperModeVariable = "_wallpaperMode";

// Declares both classes (under NSObject when the runtime has it). The store must outlive the runtime's
// use of them. Registering again redefines the methods for the new store.
void registerWallpaperClasses(objc::Runtime& runtime, WallpaperStore& store);

// A legibility change of a controller the tweak did not create: the platform makes its own
// controller and sends it providerLegibilitySettingsChanged: through the runtime. Does nothing when
// the classes are not registered.
void reportLegibilityChange(objc::Runtime& runtime);

// The motion a provider was last given with setMotionEnabled:; none when it was not, or when the
// object is not a provider.
std::optional<bool> providerMotion(const objc::Object& provider);

}  // namespace imaging
