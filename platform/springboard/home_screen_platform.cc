/*
 * Registers the home-screen classes and implements their methods as lambdas over the fields of one
 * HomeScreenPlatform. Lock, unlock and clock refresh never write those fields themselves: each
 * sends a selector through the runtime, and whichever implementation is installed there decides
 * what changes. Because the lambdas capture `this`, the platform object must outlive every send to
 * these classes.
 */
#include "platform/springboard/home_screen_platform.h"

#include "platform/foundation/time_of_day.h"

namespace springboard {
namespace {

// The source argument the platform passes for a lock or unlock by the hardware button.
constexpr int kButtonSource = 0;

// An Imp has to return a std::any, so the wrapper adds the empty one that stands for a void
// result.
objc::Imp noResult(std::function<void(objc::Object&, const objc::Args&)> body) {
  return objc::Imp([body = std::move(body)](objc::Object& self, const objc::Args& args) {
    body(self, args);
    return std::any{};
  });
}

}  // namespace

HomeScreenPlatform::HomeScreenPlatform(objc::Runtime& runtime, foundation::RunLoop& loop)
    : runtime_(runtime), loop_(loop) {
  // Superclasses come first, since each subclass is registered with a pointer to its parent.
  objc::Class& root = runtime.registerClass(kRootClass);
  objc::Class& application = runtime.registerClass(kApplicationClass, &root);
  runtime.defineMethod(application, "sharedApplication",
                       objc::Imp([this](objc::Object&, const objc::Args&) -> std::any {
                         // Before launch the result is an empty any, not an any holding a null
                         // pointer, so has_value() is false for the caller.
                         if (!application_) return {};
                         return application_.get();
                       }),
                       /*classMethod=*/true);

  objc::Class& springBoard = runtime.registerClass(kSpringBoardClass, &application);
  runtime.defineMethod(springBoard, "applicationDidFinishLaunching:",
                       noResult([this](objc::Object&, const objc::Args&) { finishedLaunching_ = true; }));

  objc::Class& manager = runtime.registerClass(kLockScreenManagerClass, &root);
  runtime.defineMethod(manager, "lockUIFromSource:withOptions:",
                       noResult([this](objc::Object&, const objc::Args&) { locked_ = true; }));
  runtime.defineMethod(manager, "_finishUIUnlockFromSource:withOptions:",
                       noResult([this](objc::Object&, const objc::Args&) { locked_ = false; }));
  runtime.defineMethod(manager, "isUILocked",
                       objc::Imp([this](objc::Object&, const objc::Args&) -> std::any { return locked_; }));
  // Created here rather than in launch(), so lock() and unlock() have a receiver from the start.
  lockScreenManager_ = runtime.createInstance(manager);

  objc::Class& aggregator = runtime.registerClass(kStatusBarAggregatorClass, &root);
  runtime.defineMethod(aggregator, "_updateTimeItems", noResult([this](objc::Object&, const objc::Args&) {
                         // The time comes from the run loop, not the system clock: a virtual loop
                         // at 08:00:30 gives "08:00".
                         statusBarTime_ = foundation::timeOfDayText(loop_.now());
                       }));
  statusBarAggregator_ = runtime.createInstance(aggregator);
}

bool HomeScreenPlatform::launch() {
  if (application_) return false;
  // Stored before the send below, so sharedApplication already answers while
  // applicationDidFinishLaunching: or a replacement of it runs.
  application_ = runtime_.createInstance(*runtime_.objc_getClass(kSpringBoardClass));
  runtime_.send(application_.get(), "applicationDidFinishLaunching:", {application_.get()});
  return true;
}

void HomeScreenPlatform::lock() {
  // The empty any fills the options argument; without it a replacement would see one argument
  // instead of the two its selector names.
  runtime_.send(lockScreenManager_.get(), "lockUIFromSource:withOptions:", {kButtonSource, std::any{}});
}

void HomeScreenPlatform::unlock() {
  runtime_.send(lockScreenManager_.get(), "_finishUIUnlockFromSource:withOptions:", {kButtonSource, std::any{}});
}

void HomeScreenPlatform::refreshStatusBarClock() { runtime_.send(statusBarAggregator_.get(), "_updateTimeItems"); }

}  // namespace springboard
