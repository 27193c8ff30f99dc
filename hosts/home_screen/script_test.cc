/*
 * Checks the script language through its public functions alone: lines and values are parsed and
 * compared, and no command is run. Most tests are tables of an input and its expected result, with
 * the input streamed into the failure message so that a failing row names itself. Three outcomes
 * of a parse are kept apart: a command, a reason without a command, and neither of the two for a
 * line that holds nothing to do.
 */
#include "hosts/home_screen/script.h"

#include <gtest/gtest.h>

#include <chrono>

namespace hosts::home_screen {
namespace {

using namespace std::chrono_literals;
namespace plist = foundation::plist;

// The refused rows are a number without a unit, an unknown unit, two units, a sign, a unit without
// a number, the empty text, and a count of days far beyond the 36525 allowed. Zero is accepted.
TEST(HomeScreenScript, Durations) {
  const struct {
    const char* text;
    std::optional<foundation::Duration> want;
  } cases[] = {{"30s", 30s},          {"5m", 5min},         {"2h", 2h},           {"1d", 24h},
               {"0s", 0s},            {"90", std::nullopt}, {"5x", std::nullopt}, {"1h30m", std::nullopt},
               {"-5m", std::nullopt}, {"s", std::nullopt},  {"", std::nullopt},   {"99999999999d", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(parseDuration(c.text), c.want) << "'" << c.text << "'";
}

TEST(HomeScreenScript, BlankLinesAndCommentsAreNoCommand) {
  for (const char* line : {"", "   ", "\r", "# a comment", "   #! args: --seed 1"}) {
    ParsedLine p = parseLine(line);
    // Both halves are needed: a refused line has no command either, and only the empty error tells
    // it from a blank one.
    EXPECT_FALSE(p.command) << "'" << line << "'";
    EXPECT_TRUE(p.error.empty()) << "'" << line << "'";
  }
}

// Blanks inside and after a string value belong to it, so "Ferien 2025 " keeps its last space.
// "07:30,,19:15" gives three entries with an empty one in the middle, while a missing value gives
// an array of none.
TEST(HomeScreenScript, SetTakesTheRestOfTheLineAfterTheTypeAsItsValue) {
  const struct {
    const char* line;
    const char* key;
    plist::Value want;
  } cases[] = {
      {"set albumNameLockscreenLumiroll string Ferien 2025 ", "albumNameLockscreenLumiroll", "Ferien 2025 "},
      {"set tempovueTime string ", "tempovueTime", ""},
      {"set tempovueTime string", "tempovueTime", ""},
      {"set moments strings 07:30,,19:15", "moments", plist::Array{"07:30", "", "19:15"}},
      {"set moments strings", "moments", plist::Array{}},
      {"set lumirollEnabled bool false", "lumirollEnabled", false},
      {"set lumirollEnabled bool on", "lumirollEnabled", true},
      {"set lumirollEnabled bool no", "lumirollEnabled", false},
      {"set lumirollEnabled bool 1", "lumirollEnabled", true},
      {"set wallpaperModeLumiroll int -3", "wallpaperModeLumiroll", std::int64_t{-3}},
      {"set blurStrengthLumiroll real 12.9\r", "blurStrengthLumiroll", 12.9},
  };
  for (const auto& c : cases) {
    ParsedLine p = parseLine(c.line);
    // Must stop the test on failure, because the next line dereferences the command. The same goes
    // for the pointer below, which is null when the line parsed as another command.
    ASSERT_TRUE(p.command) << c.line << ": " << p.error;
    const Set* set = std::get_if<Set>(&*p.command);
    ASSERT_NE(set, nullptr) << c.line;
    EXPECT_EQ(set->key, c.key) << c.line;
    EXPECT_EQ(set->value, c.want) << c.line;
  }
}

// 36526d is one day over the limit, and 9999999999s is about 115740 days. "True" is refused
// because the words of a bool are matched by case.
TEST(HomeScreenScript, MalformedLinesSayWhy) {
  const struct {
    const char* line;
    const char* says;
  } cases[] = {{"jump", "unknown command 'jump'"},
               {"lock now", "lock takes no argument"},
               {"advance", "advance takes one argument"},
               {"advance 5x", "advance takes a duration"},
               {"set k bool maybe", "a bool is true/false, on/off, yes/no or 1/0, not 'maybe'"},
               {"set k bool True", "a bool is true/false"},
               {"advance 36526d", "advance takes at most 100 years"},
               {"advance 9999999999s", "advance takes at most 100 years"},
               {"set k int 1.5", "not a whole number"},
               {"set k real 1,5", "not a real number"},
               {"set k real nan", "not a real number"},
               {"set k date 2026", "unknown type 'date'"},
               {"set k", "set takes KEY TYPE VALUE"},
               {"unset", "unset takes one argument"},
               {"post a b", "post takes one argument"}};
  for (const auto& c : cases) {
    ParsedLine p = parseLine(c.line);
    EXPECT_FALSE(p.command) << c.line;
    // Looks for a part of the reason, so the text around it may change without breaking the row.
    EXPECT_NE(p.error.find(c.says), std::string::npos) << c.line << " gave: " << p.error;
  }
}

TEST(HomeScreenScript, CommandsWithOneArgument) {
  auto post = parseLine("post com.dervaki.lumiroll/reloadLumirollSettings");
  ASSERT_TRUE(post.command);
  EXPECT_EQ(std::get<Post>(*post.command).name, "com.dervaki.lumiroll/reloadLumirollSettings");
  // Unlike the value of a string `set`, a single argument loses the blanks around it.
  auto listener = parseLine("  activator com.dervaki.lumirollevent.switchbothwallpapers  ");
  ASSERT_TRUE(listener.command);
  EXPECT_EQ(std::get<ActivatorEvent>(*listener.command).listener, "com.dervaki.lumirollevent.switchbothwallpapers");
  ASSERT_TRUE(parseLine("advance 2h").command);
  EXPECT_EQ(std::get<Advance>(*parseLine("advance 2h").command).by, foundation::Duration(2h));
}

TEST(HomeScreenScript, EveryExampleOfTheHelpIsACommandOfItsName) {
  // Ties the help to the parser: an example that no longer parses fails here.
  for (const ScriptCommandHelp& c : scriptCommands()) {
    ParsedLine p = parseLine(c.example);
    EXPECT_TRUE(p.command) << c.example << ": " << p.error;
    // For an example without arguments find gives npos, and substr then takes the whole text as
    // the name.
    EXPECT_EQ(c.example.substr(0, c.example.find(' ')), c.name);
  }
}

}  // namespace
}  // namespace hosts::home_screen
