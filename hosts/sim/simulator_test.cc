/*
 * Checks `lumiroll sim` at three depths. The argument tests parse option lists into a SimOptions
 * and run nothing. The state test hands stateJson a property list built by hand, so it needs no
 * tweak. The deliverable tests call runSimulator in this process, each on its own temporary root,
 * with string streams for script, events and errors, and then judge the exit status and the
 * printed lines.
 */
#include "hosts/sim/simulator.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "hosts/device_plumbing/device_install.h"
#include "hosts/home_screen/state_json.h"
#include "platform/foundation/time_of_day.h"
#include "testing/temporary_folder.h"

namespace hosts::sim {
namespace {

namespace plist = foundation::plist;
using home_screen::stateJson;

// Parses as the command does, but hands back the options only when a run would follow. Both a
// refusal and a help request give none; a non-empty `error` is what marks the refusal. `error` is
// overwritten on each call, so one string can serve several.
std::optional<SimOptions> parseSimArguments(const std::vector<std::string>& args, std::string* error) {
  SimOptions o;
  ParsedArgs parsed = parseArgs(simCommandLine(o), args);
  *error = parsed.error;
  if (!parsed.error.empty() || parsed.help) return std::nullopt;
  return o;
}

TEST(SimArguments, TheContractedOptions) {
  std::string error;
  auto o = parseSimArguments({"--root", "/tmp/r", "--create-root", "--photos", "p", "--clock", "2026-01-05T08:00", "--seed", "3",
                              "--bundle-id", "com.apple.Preferences", "--screen", "1242x2208", "--no-activator"},
                             &error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->root, "/tmp/r");
  EXPECT_EQ(o->photos, std::filesystem::path("p"));
  EXPECT_EQ(o->clock, foundation::parseLocalTimestamp("2026-01-05T08:00"));
  EXPECT_EQ(o->seed, 3u);
  EXPECT_EQ(o->bundleIdentifier, "com.apple.Preferences");
  EXPECT_EQ(o->screen, (imaging::Size{1242, 2208}));
  EXPECT_FALSE(o->activator);

  // Only the root options are given here, so the values below are the ones SimOptions starts with.
  auto defaults = parseSimArguments({"--root", "r", "--create-root"}, &error);
  ASSERT_TRUE(defaults);
  EXPECT_EQ(defaults->bundleIdentifier, "com.apple.springboard");
  EXPECT_EQ(defaults->screen, (imaging::Size{750, 1334}));
  EXPECT_TRUE(defaults->activator);
}

// The cases cover a missing --root, an option without its value, values that do not parse, an
// unknown option, and clocks that are written properly but lie too far off, such as
// 1899-12-31T23:59.
TEST(SimArguments, MalformedOnesAreRefused) {
  const std::vector<std::vector<std::string>> cases = {
      {}, {"--root"}, {"--root", "r", "--clock", "tomorrow"}, {"--root", "r", "--seed", "-1"},
      {"--root", "r", "--screen", "750"}, {"--root", "r", "--screen", "0x10"}, {"--root", "r", "--verbose"},
      {"--root", "r", "--clock", "9999-01-01T00:00"}, {"--root", "r", "--clock", "-999-01-01T00:00"},
      {"--root", "r", "--clock", "1899-12-31T23:59"}};
  for (const auto& args : cases) {
    std::string error;
    EXPECT_FALSE(parseSimArguments(args, &error)) << ::testing::PrintToString(args);
    // Tells a refusal from a help request, which would also return none but leave the error empty.
    EXPECT_FALSE(error.empty());
  }
}

TEST(SimState, KeysInTableOrderWithNullsForWhatTheTweakDoesNotHold) {
  // Deliberately sparse: most preference keys are absent, `switchers` has no tempovue entry, and
  // tempovue carries lumirollGeneralEnabled, which is not one of its own table's keys.
  plist::Dictionary state{
      {"lumiroll", plist::Dictionary{{"lumirollEnabled", true}, {"wallpaperModeLumiroll", std::int64_t{2}}}},
      {"tempovue", plist::Dictionary{{"moments", plist::Array{"07:30"}}, {"lumirollGeneralEnabled", false}}},
      {"switchers", plist::Dictionary{{"lumiroll", plist::Dictionary{{"ready", true},
                                                                      {"homeIndex", std::int64_t{1}},
                                                                      {"lockIndex", std::int64_t{0}}}}}}};
  Json j = stateJson(state);
  EXPECT_EQ(j["lumiroll"]["wallpaperModeLumiroll"], 2);
  // Checked apart from the value, since a JSON number 2.0 would also compare equal to 2.
  EXPECT_TRUE(j["lumiroll"]["wallpaperModeLumiroll"].is_number_integer());
  EXPECT_TRUE(j["lumiroll"]["albumNameLockscreenLumiroll"].is_null());
  // The input has no such key under lumiroll, so its place at the front comes from the key table
  // and not from the dictionary.
  EXPECT_EQ(j["lumiroll"].begin().key(), "lumirollGeneralEnabled");
  EXPECT_EQ(j["tempovue"]["moments"], Json::array({"07:30"}));
  EXPECT_EQ(j["tempovue"].back(), false);  // a field beyond the table comes last
  // Comparing the dumped text pins the order of the fields as well as their values.
  EXPECT_EQ(j["switchers"]["lumiroll"].dump(), R"({"ready":true,"homeIndex":1,"lockIndex":0})");
  EXPECT_TRUE(j["switchers"]["tempovue"]["ready"].is_null());
}

// The deliverable boundary: the simulator installs the tweak library into the root and loads it with
// dlopen, as the substrate would. Needs build/lib/Lumiroll.dylib beside this test's bin/.
TEST(SimDeliverable, LoadsTheTweakFromTheDeviceRoot) {
  ASSERT_TRUE(std::filesystem::exists(deliverablesFolder() / "Lumiroll.dylib"))
      << "build the Lumiroll target first: " << deliverablesFolder();
  test_support::TemporaryFolder root;
  SimOptions o;
  o.root = root.path();
  o.clock = foundation::parseLocalTimestamp("2026-01-05T08:00");
  o.seed = 1;
  // `set` and `post` act as other processes and do not run the home screen's loop. The post is
  // delivered when the loop runs ahead of the activator command, so the tweak has already read
  // false when the toggle comes.
  std::istringstream script("set lumirollEnabled bool false\npost com.dervaki.lumiroll/reloadLumirollSettings\n"
                            "activator com.dervaki.lumirollevent.togglelumirollenabled\nstate\n");
  std::ostringstream out, err;
  ASSERT_EQ(runSimulator(o, script, out, err), 0) << err.str();
  EXPECT_TRUE(std::filesystem::exists(root.path() / "Library/MobileSubstrate/DynamicLibraries/Lumiroll.dylib"));
  // Setting and posting print no event here, so the first line is the activator's and the second
  // the state's.
  std::istringstream lines(out.str());
  std::string activatorLine, stateLine;
  std::getline(lines, activatorLine);
  std::getline(lines, stateLine);
  EXPECT_EQ(Json::parse(activatorLine)["handled"], true);
  EXPECT_EQ(Json::parse(stateLine)["lumiroll"]["lumirollEnabled"], true);  // the toggle flipped it back on
}

TEST(SimDeliverable, AMalformedLineStopsTheScriptWithStatus2) {
  test_support::TemporaryFolder root;
  SimOptions o;
  o.root = root.path();
  o.seed = 1;
  std::istringstream script("state\nlock twice\nstate\n");
  std::ostringstream out, err;
  EXPECT_EQ(runSimulator(o, script, out, err), 2);
  EXPECT_EQ(err.str(), "lumiroll sim: line 2: lock takes no argument: lock twice\n");
  // Each event takes one line, so counting line breaks counts events.
  const std::string printed = out.str();
  EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1);  // the first state only
}

}  // namespace
}  // namespace hosts::sim
