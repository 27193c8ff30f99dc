/*
 * Builds the shared state and runs the start-up steps in their required order.
 */
#include "tweak/runtime/tweak.h"

#include "preferences_file/keys.h"
#include "tweak/runtime/startup.h"

namespace tweak {

// The snapshots and origins are declared before the switchers in the class, so they are
// constructed before being passed here.
Tweak::Tweak(springboard::Environment& environment)
    : env(environment),
      lumirollSwitcher(environment, lumiroll, SwitcherMode::Lumiroll, origins),
      tempovueSwitcher(environment, tempovue, SwitcherMode::Tempovue, origins) {}

void Tweak::load() {
  loadClasses(*this);
  installLumirollReloadAndActionObservers(*this);
  installLumirollReplacements(*this);
  installDayChangeAndTempovueReload(*this);
  installTempovueReplacements(*this);
}

// Use each slot for one hook only: a second would overwrite the implementation the first
// replacement calls on.
void Tweak::hook(Slot slot, const char* className, const char* selector, objc::Imp replacement) {
  objc::Runtime& runtime = env.runtime;
  runtime.MSHookMessageEx(runtime.objc_getClass(className), selector, std::move(replacement),
                          &slots_[static_cast<std::size_t>(slot)]);
}

std::filesystem::path Tweak::preferencesFile() const { return env.root.resolve(preferences_file::kPath); }

}  // namespace tweak
