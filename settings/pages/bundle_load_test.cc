// The load function: every call serves the environment it is handed.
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
#include "platform/foundation/time_of_day.h"
#include "platform/foundation/virtual_run_loop.h"
#include "platform/photos/memory_library.h"
#include "platform/preferences/bundle_environment.h"
#include "platform/preferences/list_controller.h"
#include "platform/uikit/application.h"
#include "platform/uikit/screen.h"
#include "preferences_file/keys.h"
#include "testing/temporary_folder.h"

// Repeats the C linkage of the definition, without which the linker would look for a different
// symbol.
extern "C" void LumirollSettingsLoad(preferences::BundleEnvironment& env);

namespace settings::testing {
namespace {

// One Settings app's services, on a device root of its own.
struct App {
  App()
      : root(folder.path()),
        loop(*foundation::parseLocalTimestamp("2026-01-05T08:00")),
        darwin(loop),
        library(loop),
        screen(750, 1334),
        apps(std::set<std::string>{}, nullptr),
        env{classes, loop, darwin, log, root, library, screen, apps} {
    // The listener captures this object's address, so an App must stay where it was built; the
    // test holds each one by unique_ptr.
    darwin.addPostListener([this](const std::string& n) { posted.push_back(n); });
  }

  // Members are initialised in the order declared here, whatever the constructor's list says:
  // folder must precede root, loop must precede darwin and library, and env comes after all the
  // services it is given.
  test_support::TemporaryFolder folder;
  foundation::DeviceRoot root;
  foundation::VirtualRunLoop loop;
  foundation::DarwinNotifyCenter darwin;
  foundation::RecordingLog log;
  photos::MemoryLibrary library;
  uikit::Screen screen;
  uikit::InstalledApps apps;
  preferences::ClassRegistry classes;
  preferences::BundleEnvironment env;
  std::vector<std::string> posted;
};

// Loads twice in one process, destroys the first app, then drives a page of the second from
// creation to a written file. Every effect is checked on the second app's own services.
TEST(BundleLoad, ASecondLoadServesItsOwnEnvironmentAfterTheFirstIsGone) {
  auto first = std::make_unique<App>();
  LumirollSettingsLoad(first->env);
  auto second = std::make_unique<App>();
  LumirollSettingsLoad(second->env);
  ASSERT_TRUE(second->classes.hasPage("LumirollSettingsGeneralListController"));
  // The load function still keeps the first bundle in its static list, so the steps below also
  // show that the second page does not go through it.
  first.reset();

  auto page = second->classes.makePage("LumirollSettingsGeneralListController");
  ASSERT_TRUE(page);
  // Index 0 is the group heading of the General page and index 1 its switch.
  preferences::SpecifierRef row = page->specifiers().at(1);
  ASSERT_TRUE(page->setPreferenceValue(preferences::Value(false), *row));
  // One write on the General page posts both notifications, in the order its constructor lists
  // them.
  EXPECT_EQ(second->posted, (std::vector<std::string>{std::string(preferences_file::kReloadLumirollNotification),
                                                      std::string(preferences_file::kReloadTempovueNotification)}));
  // The write must land under the second app's device root, not the folder removed with the first.
  EXPECT_TRUE(std::filesystem::exists(second->root.resolve(preferences_file::kPath)));
}

}  // namespace
}  // namespace settings::testing
