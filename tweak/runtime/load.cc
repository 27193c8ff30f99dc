// The deliverable's exported functions. Everything else of the library is hidden.
#include <memory>
#include <vector>

#include "platform/springboard/environment.h"
#include "tweak/runtime/state_report.h"
#include "tweak/runtime/tweak.h"

namespace {

// The tweak of each home-screen process that loaded the library: made at load and never destroyed,
// since what it installed lives as long as that process. A host that runs a second home-screen process
// inside one program gets this already-loaded library back, with a new environment: that process gets
// a tweak of its own, and the state reported is the newest one's.
std::vector<std::unique_ptr<tweak::Tweak>>& tweaks() {
  static auto* all = new std::vector<std::unique_ptr<tweak::Tweak>>();  // never destroyed, still reachable
  return *all;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void LumirollTweakLoad(springboard::Environment& env) {
  tweaks().push_back(std::make_unique<tweak::Tweak>(env));
  tweaks().back()->load();
}

extern "C" __attribute__((visibility("default"))) void LumirollTweakState(foundation::plist::Dictionary& out) {
  out = tweaks().empty() ? foundation::plist::Dictionary{} : tweak::describeState(*tweaks().back());
}

extern "C" __attribute__((visibility("default"))) void LumirollTweakPlace(const foundation::plist::Dictionary& switchers) {
  if (!tweaks().empty()) tweak::placeSwitchers(*tweaks().back(), switchers);
}
