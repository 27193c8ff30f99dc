// The Settings app with the settings bundle loaded: the device's services and the bundle's classes,
// over which each host opens the page stacks it drives (page_stack.h), on its own run loop; each
// user action is one entry point on the main thread.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "hosts/command_line/options.h"
#include "hosts/device_plumbing/event_stream.h"
#include "hosts/settings_app/library_walk_watch.h"
#include "hosts/settings_app/page_stack.h"
#include "platform/foundation/device_root.h"
#include "platform/foundation/log.h"
#include "platform/foundation/notifications.h"
#include "platform/foundation/run_loop.h"
#include "platform/photos/folder_library.h"
#include "platform/preferences/bundle_environment.h"
#include "platform/preferences/class_registry.h"
#include "platform/preferences/list_controller.h"
#include "platform/uikit/application.h"
#include "platform/uikit/navigation_controller.h"
#include "platform/uikit/screen.h"

namespace hosts::settings_app {

struct SettingsAppOptions {
  std::filesystem::path root;
  std::optional<std::filesystem::path> photos;  // default: /var/mobile/Media/Albums under the root
  imaging::Size screen{750, 1334};              // pixels; the screen's bounds are these over scale 2
  std::set<std::string> canOpen;                // URL schemes an installed app handles
};

// The Settings-app entry of the bundle: the page it opens first.
inline constexpr const char* kBundleRootPageClass = "LumirollSettingsListController";

// --can-open SCHEMES: the URL schemes an installed app handles, comma-separated.
Option canOpenOption(std::set<std::string>& schemes);

class SettingsApp {
 public:
  // Every Darwin post of the app is printed as a "notification" event, every opened URL as
  // "open-url", every NSLog line as "log".
  SettingsApp(const SettingsAppOptions& options, foundation::RunLoop& loop, foundation::DarwinNotifyCenter& darwin,
              EventStream& events);
  SettingsApp(const SettingsApp&) = delete;
  SettingsApp& operator=(const SettingsApp&) = delete;

  // Installs and loads the bundle; an error text, or none.
  std::optional<std::string> start();

  // One person's way through the bundle, started on its root page (after start()). The app keeps
  // none of its own: each host asks for the stacks it drives (the scripted host one, the web host one
  // per browser tab).
  std::unique_ptr<PageStack> newPageStack();

  // Sees the end of every walk of the photo library's groups (an album picker's rows are in then).
  void onLibraryWalkEnded(std::function<void()> ended) { libraries_.onWalkEnded(std::move(ended)); }
  // Sees every URL the app opens (after the "open-url" event).
  void onURLOpened(std::function<void(const std::string&)> opened) { urlOpened_ = std::move(opened); }

  photos::FolderLibrary& library() { return library_; }
  const foundation::DeviceRoot& root() const { return root_; }
  uikit::Application& application() { return apps_; }
  // How many of the bundle's writes of a file have failed since the app started (each was logged).
  std::size_t failedWrites() const { return failedWrites_.count; }

 private:
  foundation::DeviceRoot root_;
  foundation::RunLoop& loop_;
  EventStream& events_;
  foundation::CallbackLog log_;
  photos::FolderLibrary library_;
  LibraryWalkWatch libraries_;
  std::function<void(const std::string&)> urlOpened_;
  uikit::Screen screen_;
  uikit::InstalledApps apps_;
  preferences::ClassRegistry classes_;
  struct FailedWrites final : preferences::WriteFailureSink {
    void writeFailed(const std::string&) override { ++count; }
    std::size_t count = 0;
  } failedWrites_;
  preferences::BundleEnvironment env_;
  bool photosGiven_;
};

}  // namespace hosts::settings_app
