// The deliverable's two exported functions. Everything else of the library is hidden.
#include <memory>

#include "platform/springboard/environment.h"
#include "tweak/runtime/state_report.h"
#include "tweak/runtime/tweak.h"

namespace {

// The one tweak of this process: made at load, never destroyed (what it installed lives as long as
// the process).
tweak::Tweak* theTweak = nullptr;

}  // namespace

extern "C" __attribute__((visibility("default"))) void LumirollTweakLoad(springboard::Environment& env) {
  if (theTweak) return;  // the substrate loads a library once
  theTweak = new tweak::Tweak(env);
  theTweak->load();
}

extern "C" __attribute__((visibility("default"))) void LumirollTweakState(foundation::plist::Dictionary& out) {
  out = theTweak ? tweak::describeState(*theTweak) : foundation::plist::Dictionary{};
}
