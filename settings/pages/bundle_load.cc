// The bundle's entry point: the Settings app calls it once after opening the library.
#include <memory>
#include <type_traits>
#include <vector>

#include "platform/preferences/bundle_environment.h"
#include "settings/pages/bundle_classes.h"
#include "settings/pages/settings_bundle.h"

extern "C" __attribute__((visibility("default"))) void LumirollSettingsLoad(preferences::BundleEnvironment& env) {
  // One bundle for each environment handed in, living as long as the process like the classes it
  // registers. A host that runs a second Settings app in the same process gets the already loaded
  // library again, with a new environment: the first one's services are gone by then.
  // Held by the library itself rather than dropped on the floor, so they stay reachable.
  static std::vector<std::unique_ptr<settings::SettingsBundle>> bundles;
  bundles.push_back(std::make_unique<settings::SettingsBundle>(env));
  settings::registerBundleClasses(*bundles.back());
}

static_assert(std::is_same_v<decltype(LumirollSettingsLoad), preferences::BundleLoadFunction>);
