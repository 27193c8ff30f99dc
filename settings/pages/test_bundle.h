// A test's Settings app: a fresh device root, a virtual main loop, an in-memory photo library, the
// bundle's classes registered, and a navigation stack. Records notifications, logs and opened URLs.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/device_root.h"
#include "platform/foundation/log.h"
#include "platform/foundation/notifications.h"
#include "platform/foundation/plist.h"
#include "platform/foundation/time_of_day.h"
#include "platform/foundation/virtual_run_loop.h"
#include "platform/photos/memory_library.h"
#include "platform/preferences/bundle_environment.h"
#include "platform/preferences/list_controller.h"
#include "platform/uikit/application.h"
#include "platform/uikit/navigation_controller.h"
#include "platform/uikit/screen.h"
#include "preferences_file/keys.h"
#include "settings/pages/bundle_classes.h"
#include "settings/pages/settings_bundle.h"
#include "testing/temporary_folder.h"

namespace settings::testing {

namespace plist = foundation::plist;
using preferences::SpecifierRef;
using preferences::Value;

// Strings made from the constants, so tests can compare them directly with the recorded names.
inline const std::string kLumirollReload(preferences_file::kReloadLumirollNotification);
inline const std::string kTempovueReload(preferences_file::kReloadTempovueNotification);

class BundleTest : public ::testing::Test {
 protected:
  // 2026-01-05 08:00 in local time.
  static foundation::TimePoint start() { return *foundation::parseLocalTimestamp("2026-01-05T08:00"); }

  BundleTest()
      : loop_(start()),
        darwin_(loop_),
        library_(loop_),
        screen_(750, 1334),
        apps_(std::set<std::string>{}, [this](const uikit::URL& url) { opened.push_back(url.absoluteString()); }),
        env_{classes_, loop_, darwin_, log_, root_, library_, screen_, apps_},
        bundle_(env_) {
    // Listens from the start, before any page exists, so `posted` also shows a notification sent
    // while a page is being opened.
    darwin_.addPostListener([this](const std::string& name) { posted.push_back(name); });
    registerBundleClasses(bundle_);
  }

  // A new page object of that class on top, as a link row would push it.
  std::shared_ptr<preferences::ListController> open(const std::string& className) {
    // Makes a new object even if a page of that class is already on the stack. An unknown name
    // records a failure, pushes nothing and returns null.
    auto page = classes_.makePage(className);
    EXPECT_TRUE(page) << className;
    if (page) nav_.pushViewController(page, true);
    return page;
  }
  // Needs a list page on top of the stack: call open() first, as the cast result is used without a
  // check.
  preferences::ListController& top() { return *dynamic_cast<preferences::ListController*>(nav_.topViewController()); }
  // Finds the first row with this identifier; the name counts only for a row that has none. The
  // row named "Shuffle" with the identifier "shuffleLumiroll" is thus found by the latter alone.
  SpecifierRef row(const std::string& id) {
    for (const auto& s : top().specifiers()) {
      if (s->identifier() == id || (!s->identifier() && s->name() == id)) return s;
    }
    ADD_FAILURE() << "no row " << id;
    return nullptr;
  }
  // Empty both when the row shows no value and when there is no such row, but the second case also
  // fails the test.
  std::optional<Value> value(const std::string& id) {
    SpecifierRef s = row(id);
    return s ? top().readPreferenceValue(*s) : std::nullopt;
  }
  // Goes through the page's own setter, so the write and the notification happen as they would for
  // a user's change.
  void set(const std::string& id, const Value& v) {
    if (SpecifierRef s = row(id)) {
      EXPECT_TRUE(top().setPreferenceValue(v, *s)) << id;
    }
  }
  std::filesystem::path file() const { return root_.resolve(preferences_file::kPath); }
  // Reads the file directly, past the bundle's cache, so it shows what is really on disk.
  std::optional<plist::Dictionary> stored() const { return plist::readDictionaryFile(file()); }
  // Replaces the whole file behind the page's back. A failed ASSERT leaves only this function, and
  // the test carries on.
  void store(const plist::Dictionary& d) { ASSERT_TRUE(plist::writeDictionaryFileAtomically(file(), d)); }
  void drain() { loop_.drain(); }

  // Declared ahead of darwin_ and apps_, whose callbacks append to these lists, so the lists are
  // destroyed after them.
  std::vector<std::string> posted;
  std::vector<std::string> opened;

  // The order matters from here on: env_ is built from the services above it and bundle_ from
  // env_. Destruction runs backwards, so nav_ lets go of its pages while the bundle they refer to
  // still exists.
  test_support::TemporaryFolder folder_;
  foundation::DeviceRoot root_{folder_.path()};
  foundation::VirtualRunLoop loop_;
  foundation::DarwinNotifyCenter darwin_;
  foundation::RecordingLog log_;
  photos::MemoryLibrary library_;
  uikit::Screen screen_;
  uikit::InstalledApps apps_;
  preferences::ClassRegistry classes_;
  preferences::BundleEnvironment env_;
  SettingsBundle bundle_;
  uikit::NavigationController nav_;
};

}  // namespace settings::testing
