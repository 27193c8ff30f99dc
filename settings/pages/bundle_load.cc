// The bundle's entry point: the Settings app calls it once after opening the library.
#include <type_traits>

#include "platform/preferences/bundle_environment.h"
#include "settings/pages/bundle_classes.h"
#include "settings/pages/settings_bundle.h"

extern "C" __attribute__((visibility("default"))) void LumirollSettingsLoad(preferences::BundleEnvironment& env) {
  // One bundle for each environment handed in, living as long as the process like the classes it
  // registers. A host that runs a second Settings app in the same process gets the already loaded
  // library again, with a new environment: the first one's services are gone by then.
  auto* bundle = new settings::SettingsBundle(env);
  settings::registerBundleClasses(*bundle);
}

static_assert(std::is_same_v<decltype(LumirollSettingsLoad), preferences::BundleLoadFunction>);
