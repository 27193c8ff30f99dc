// What the Settings app hands a preference bundle it loads: its class registry and its services.
#pragma once

#include <string>

#include "platform/foundation/device_root.h"
#include "platform/foundation/log.h"
#include "platform/foundation/notifications.h"
#include "platform/foundation/run_loop.h"
#include "platform/photos/library.h"
#include "platform/preferences/class_registry.h"
#include "platform/uikit/application.h"
#include "platform/uikit/screen.h"

namespace preferences {

// Told of each write of a file that a bundle's page made and that failed (the bundle has logged why
// already), so the Settings app can tell its user, or its caller, after the fact.
class WriteFailureSink {
 public:
  virtual ~WriteFailureSink() = default;
  virtual void writeFailed(const std::string& reason) = 0;
};

struct BundleEnvironment {
  ClassRegistry& classes;                  // the bundle registers its page and cell classes here
  foundation::RunLoop& mainLoop;           // the Settings app's main loop; [NSDate date] is its now()
  foundation::DarwinNotifyCenter& darwin;  // CFNotificationCenterGetDarwinNotifyCenter
  foundation::Log& log;                    // NSLog
  const foundation::DeviceRoot& root;      // every file path lives under it
  photos::LibraryFactory& photoLibraries;  // ALAssetsLibrary alloc init
  const uikit::Screen& mainScreen;         // UIScreen mainScreen
  uikit::Application& application;         // UIApplication sharedApplication
  WriteFailureSink* writeFailures = nullptr;  // none: a failed write is only logged
};

// A bundle exports one C function of this type. The Settings app calls it once, on the main thread,
// right after opening the bundle's library; the bundle registers its classes then.
using BundleLoadFunction = void(BundleEnvironment&);

}  // namespace preferences
