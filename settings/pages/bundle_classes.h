// Registers every page and cell class of the bundle, by name, with the Settings app's registry.
#pragma once

#include "settings/pages/settings_bundle.h"

namespace settings {

// Page classes get the bundle; cells are made for rows whose "cellClass" names them.
void registerBundleClasses(SettingsBundle& bundle);

}  // namespace settings
