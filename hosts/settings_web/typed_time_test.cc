/*
 * Runs typedTimeOfDay over a table of typed texts, each with the minutes expected or a part of the
 * refusal's message. One loop serves both kinds: the sign of the expected minutes tells which
 * alternative the variant must hold, and its content is compared after that.
 */
#include "hosts/settings_web/typed_time.h"

#include <gtest/gtest.h>

namespace hosts::web {
namespace {

// Lets the table give expected values as clock times: at(20, 30) is 1230.
constexpr int at(int h, int m) { return h * 60 + m; }

// Each form a person types: taken as the time meant, or refused with the reason, never cut short.
TEST(TypedTime, TakesTheTimeMeantAndRefusesWhatIsNoTimeWithTheReason) {
  const struct {
    const char* typed;
    int minutes;         // -1: refused
    const char* reason;  // a part of the refusal's message
  } cases[] = {
      {"08:30", at(8, 30)},      {"0830", at(8, 30)},        {"8:30", at(8, 30)},       {"830", at(8, 30)},
      {" 21:00 ", at(21, 0)},    {"00:00", 0},               {"23:59", at(23, 59)},     {"2359", at(23, 59)},
      {"8.30", at(8, 30)},       {"20h30", at(20, 30)},      {"20h", at(20, 0)},        {"7H05", at(7, 5)},
      {"8:30 PM", at(20, 30)},   {"8:30 pm", at(20, 30)},    {"8.30pm", at(20, 30)},    {"8:30PM", at(20, 30)},
      {"8:30 AM", at(8, 30)},    {"12:00 AM", 0},            {"12:15 a.m.", at(0, 15)}, {"12:00 PM", at(12, 0)},
      {"12:30 p.m.", at(12, 30)}, {"8 pm", at(20, 0)},       {"11pm", at(23, 0)},       {"0830pm", at(20, 30)},
      {"2561", -1, "hour runs from 00 to 23"},  {"24:00", -1, "hour"},   {"12:60", -1, "minute runs from 00 to 59"},
      {"13:00 PM", -1, "from 1 to 12"},         {"0:30 am", -1, "from 1 to 12"},
      {"", -1, "enter a time"},                 {"   ", -1, "enter a time"},
      {"8", -1, "12-hour"},   {"08:3", -1, "HH:MM"},   {"20:", -1, "HH:MM"},  {"ab:cd", -1, "HH:MM"},
      {"-1:00", -1, "HH:MM"}, {"08:30:00", -1, "HH:MM"}, {"123:45", -1, "HH:MM"}, {"pm", -1, "HH:MM"},
      {"8:30 PMX", -1, "HH:MM"}, {"8:30 in the evening", -1, "is no time"},
  };
  for (const auto& c : cases) {
    const auto got = typedTimeOfDay(c.typed);
    if (c.minutes < 0) {
      // An assertion rather than an expectation, as std::get on the next line would throw on the
      // wrong alternative. The streamed std::get<int> is evaluated only on failure, when the
      // variant does hold the int.
      ASSERT_TRUE(std::holds_alternative<std::string>(got)) << "'" << c.typed << "' was taken as " << std::get<int>(got);
      // Looks for a fragment, so the wording around it may change.
      EXPECT_NE(std::get<std::string>(got).find(c.reason), std::string::npos) << c.typed << ": " << std::get<std::string>(got);
    } else {
      ASSERT_TRUE(std::holds_alternative<int>(got)) << "'" << c.typed << "': " << std::get<std::string>(got);
      EXPECT_EQ(std::get<int>(got), c.minutes) << c.typed;
    }
  }
}

}  // namespace
}  // namespace hosts::web
