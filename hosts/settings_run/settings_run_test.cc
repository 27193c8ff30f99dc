/*
 * Checks settings-run at three levels: the command line parsed to options, single script lines
 * parsed alone, and whole scripts run against a temporary device root. The fixture's run() builds
 * its options with the same parse() that the argument test uses, feeds the script from a string
 * and returns the exit status. events() then turns the captured output back into JSON, one value a
 * line. A script's result is judged by its status, its events in order and its error text.
 */
#include "hosts/settings_run/settings_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "hosts/device_plumbing/event_stream.h"
#include "hosts/settings_run/script.h"
#include "testing/temporary_folder.h"

namespace hosts::settings_run {
namespace {

// None stands for both a parse error and a request for help; why tells them apart, as it holds the
// error text and is empty for help.
std::optional<SettingsRunOptions> parse(const std::vector<std::string>& args, std::string* why = nullptr) {
  SettingsRunOptions o;
  ParsedArgs parsed = parseArgs(settingsRunCommandLine(o), args);
  if (why) *why = parsed.error;
  if (!parsed.error.empty() || parsed.help) return std::nullopt;
  return o;
}

TEST(SettingsRunArguments, TheCommandLineContract) {
  auto o = parse({"--root", "/r", "--create-root", "--photos", "/p", "--clock", "2026-01-05T08:00", "--screen", "640x1136",
                  "--can-open", "tweetbot,twitter"});
  ASSERT_TRUE(o);
  EXPECT_EQ(o->app.root, "/r");
  EXPECT_EQ(o->app.photos, "/p");
  EXPECT_TRUE(o->clock);
  EXPECT_EQ(o->app.screen, (imaging::Size{640, 1136}));
  EXPECT_EQ(o->app.canOpen, (std::set<std::string>{"tweetbot", "twitter"}));
  // In order: no root twice, an option without its value, a clock that is no time, a screen
  // without a height, a screen of width 0, and an unknown option. Each must also give a reason.
  const std::vector<std::vector<std::string>> bad = {
      {}, {"--photos", "/p"}, {"--root"}, {"--root", "/r", "--clock", "tomorrow"},
      {"--root", "/r", "--screen", "750"}, {"--root", "/r", "--screen", "0x10"}, {"--root", "/r", "--verbose", "1"}};
  for (const auto& args : bad) {
    std::string why;
    EXPECT_FALSE(parse(args, &why));
    EXPECT_FALSE(why.empty());
  }
}

TEST(SettingsRunScript, EveryExampleOfTheHelpIsACommandOfItsName) {
  for (const ScriptCommandHelp& c : scriptCommands()) {
    // An example without arguments has no space, so find gives npos and substr takes the whole
    // line as the name.
    ParsedLine p = parseLine(c.example);
    EXPECT_TRUE(p.command) << c.example << ": " << p.error;
    EXPECT_EQ(c.example.substr(0, c.example.find(' ')), c.name);
  }
  // These names belong to real commands, but the arguments are too many (dump now) or too few
  // (pick row lacks its time).
  for (const char* bad : {"dump now", "open", "tap", "pick row", "set"}) EXPECT_FALSE(parseLine(bad).command) << bad;
}

class SettingsRun : public ::testing::Test {
 protected:
  // The extra options must parse, since the result is dereferenced directly. The fixed clock makes
  // the time stamp of events predictable.
  int run(const std::string& script, std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"--root", root_.string(), "--clock", "2026-01-05T08:00"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::istringstream in(script);
    // Output of an earlier run is dropped, so events() and err speak of the latest one. The device
    // root is kept, so values stored by one run are still there for the next run of the same test.
    out.str("");
    err.str("");
    return runSettingsScript(*parse(args), in, out, err);
  }
  std::vector<Json> events() {
    std::vector<Json> all;
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);) all.push_back(Json::parse(line));
    return all;
  }
  test_support::TemporaryFolder folder_;
  // Initialized from folder_, so it must stay declared after it.
  std::filesystem::path root_ = folder_.path();
  std::ostringstream out, err;
};

TEST_F(SettingsRun, StartsOnTheRootPageAndPrintsItsEvents) {
  // The comment and the empty line print nothing, and neither does the tap that opens
  // generalSettings. The four events are the page from dump, the URL from tapping twitter, and two
  // notifications from the one set. The app is given as Tweetbot, yet the tweetbot: URL is the one
  // chosen.
  ASSERT_EQ(run("# a comment\n\ndump\ntap twitter\ntap generalSettings\nset lumirollGeneralEnabled off\n",
                {"--can-open", "Tweetbot"}),
            0)
      << err.str();
  const auto e = events();
  ASSERT_EQ(e.size(), 4u);
  EXPECT_EQ(e[0]["event"], "page");
  EXPECT_EQ(e[0]["class"], "LumirollSettingsListController");
  EXPECT_EQ(e[0]["rows"][7]["properties"]["iconImage"], "twitter.png");
  EXPECT_EQ(e[1], (Json{{"t", "2026-01-05T08:00:00"}, {"event", "open-url"}, {"url", "tweetbot:///user_profile/quillorbat"}}));
  EXPECT_EQ(e[2]["name"], "com.dervaki.lumiroll/reloadLumirollSettings");
  EXPECT_EQ(e[3]["name"], "com.dervaki.lumiroll/reloadTempovueSettings");
}

TEST_F(SettingsRun, AChooserTakesATitleOrAValueAndASwitchEveryTruthWord) {
  // Values are not positions: the entries are listed with the values 0, 2, 1, so input 1 must
  // store 1 (Homescreen only) and not the 2 of the entry at index 1.
  const struct {
    const char* input;
    std::int64_t stored;
  } choices[] = {{"Lockscreen only", 2}, {"1", 1}, {"0", 0}};
  for (const auto& c : choices) {
    ASSERT_EQ(run("open LumirollSettingsLumirollListController\nset wallpaperModeLumiroll " + std::string(c.input) +
                  "\ndump\n"),
              0)
        << c.input << ": " << err.str();
    // The set may print notifications first; dump is the last command, so its page is the last
    // event.
    const Json page = events().back();
    bool found = false;
    for (const Json& row : page["rows"]) {
      if (row["id"] == "wallpaperModeLumiroll") {
        EXPECT_EQ(row["value"], c.stored) << c.input;
        found = true;
      }
    }
    // Without this, a page that lacks the row would pass, as the loop would compare nothing.
    EXPECT_TRUE(found) << page;
  }
  // 7 is neither a title nor a value of the chooser, and the error lists what it takes in the
  // order of its entries.
  EXPECT_EQ(run("open LumirollSettingsLumirollListController\nset wallpaperModeLumiroll 7\n"), 2);
  EXPECT_NE(err.str().find("it takes 'Lockscreen and homescreen' (0), 'Lockscreen only' (2), 'Homescreen only' (1)"),
            std::string::npos)
      << err.str();
  for (const char* word : {"yes", "no", "1", "0", "true", "false"}) {
    EXPECT_EQ(run("open LumirollSettingsGeneralListController\nset lumirollGeneralEnabled " + std::string(word) + "\n"), 0)
        << word << ": " << err.str();
  }
}

TEST_F(SettingsRun, ScriptErrorsNameTheLineAndExitWithTwo) {
  const struct {
    const char* script;
    const char* says;
  } cases[] = {
      {"dump\nfly away\n", "line 2: unknown command 'fly'"},
      {"open NoSuchPage\n", "unknown page class 'NoSuchPage'"},
      {"tap nowhere\n", "has no row 'nowhere'"},
      {"open LumirollSettingsGeneralListController\nset lumirollGeneralEnabled maybe\n", "line 2: row 'lumirollGeneralEnabled'"},
      {"back\n", "no page to go back to"},
      {"save\n", "no right-hand button"},
      {"delete twitter\n", "has no edit mode"},
      {"pick twitter 10:00\n", "shows no time picker"},
      {"open LumirollSettingsLumirollCycleListController\npick cycleDatePickerStart 25:00\n", "no time HH:MM"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run(c.script), 2) << c.script;
    EXPECT_NE(err.str().find(c.says), std::string::npos) << c.script << " said: " << err.str();
  }
}

// A write that fails (here a folder stands where the file goes) is a log event with the reason, posts
// nothing, lets the script go on, and makes the exit status 3 at the end.
TEST_F(SettingsRun, AFailedWriteIsReportedNeverShownAsSuccess) {
  const auto prefs = root_ / "var/mobile/Library/Preferences/com.dervaki.lumiroll.plist";
  // Makes a folder at the very path of the preferences file, which a rename of a plain file cannot
  // replace.
  std::filesystem::create_directories(prefs);
  ASSERT_EQ(run("open LumirollSettingsGeneralListController\nset lumirollGeneralEnabled off\ndump\n"), 3) << err.str();
  const auto e = events();
  // One log from the failed write, one from the page's read and the dumped page: a posted
  // notification would make it four.
  ASSERT_EQ(e.size(), 3u) << out.str();
  EXPECT_EQ(e[0], (Json{{"t", "2026-01-05T08:00:00"}, {"event", "log"},
                        {"text", "[Lumiroll Settings] cannot rename over " + prefs.string() + ": Is a directory"}}));
  // The script went on and no notification was posted; the page's read says once what is in the way.
  EXPECT_EQ(e[1]["text"], prefs.string() + ": not a preferences file");
  EXPECT_EQ(e[2]["event"], "page");
  // The failed write must leave what stood at the path as it was.
  EXPECT_TRUE(std::filesystem::is_directory(prefs));
}

}  // namespace
}  // namespace hosts::settings_run
