#include "tweak/runtime/tweak.h"

#include "preferences_file/keys.h"
#include "tweak/runtime/startup.h"

namespace tweak {

Tweak::Tweak(springboard::Environment& environment)
    : env(environment),
      lumirollSwitcher(environment, lumiroll, SwitcherMode::Lumiroll, origins),
      tempovueSwitcher(environment, tempovue, SwitcherMode::Tempovue, origins) {}

void Tweak::load() {
  loadClasses(*this);
  initialiser1(*this);
  initialiser2(*this);
  initialiser3(*this);
  initialiser4(*this);
}

std::filesystem::path Tweak::preferencesFile() const { return env.root.resolve(preferences_file::kPath); }

}  // namespace tweak
