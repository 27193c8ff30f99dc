// The Settings app with the settings bundle loaded: the device's services, the bundle's classes and
// a navigation stack of its pages. The scripted host and the web host both drive it, on their own run
// loops; each user action below is one entry point on the main thread.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "hosts/device_plumbing/event_stream.h"
#include "hosts/command_line/options.h"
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

namespace hosts::settings_run {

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

  // Installs and loads the bundle, then shows its root page; an error text, or none.
  std::optional<std::string> start();

  // The app's own page stack, the one the scripted host drives (each call below is its action).
  PageStack& pages() { return pages_; }
  preferences::ListController& top() { return pages_.top(); }
  preferences::SpecifierRef row(const std::string& id) { return pages_.row(id); }
  void open(const std::string& className) { pages_.open(className); }
  void tap(const preferences::SpecifierRef& row) { pages_.tap(row); }
  void set(const preferences::SpecifierRef& row, std::string_view input) { pages_.set(row, input); }
  void pick(const preferences::SpecifierRef& row, int minutesOfDay) { pages_.pick(row, minutesOfDay); }
  void remove(const preferences::SpecifierRef& row) { pages_.remove(row); }
  void save() { pages_.save(); }
  void back() { pages_.back(); }

  // Another person's way through the same bundle, started on its root page (after start()).
  std::unique_ptr<PageStack> newPageStack();

  // Sees the end of every walk of the photo library's groups (an album picker's rows are in then).
  void onLibraryWalkEnded(std::function<void()> ended) { libraries_.onWalkEnded(std::move(ended)); }
  // Sees every URL the app opens (after the "open-url" event).
  void onURLOpened(std::function<void(const std::string&)> opened) { urlOpened_ = std::move(opened); }

  uikit::NavigationController& navigation() { return pages_.navigation(); }
  photos::FolderLibrary& library() { return library_; }
  const foundation::DeviceRoot& root() const { return root_; }
  uikit::Application& application() { return apps_; }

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
  preferences::BundleEnvironment env_;
  PageStack pages_;
  bool photosGiven_;
};

}  // namespace hosts::settings_run
