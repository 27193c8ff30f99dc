// The bundle's entry point: the Settings app calls it once after opening the library.
#include <type_traits>

#include "platform/preferences/bundle_environment.h"
#include "settings/pages/bundle_classes.h"
#include "settings/pages/settings_bundle.h"

extern "C" __attribute__((visibility("default"))) void LumirollSettingsLoad(preferences::BundleEnvironment& env) {
  // Lives as long as the process, like the classes it registers.
  static settings::SettingsBundle* bundle = new settings::SettingsBundle(env);
  settings::registerBundleClasses(*bundle);
}

static_assert(std::is_same_v<decltype(LumirollSettingsLoad), preferences::BundleLoadFunction>);
