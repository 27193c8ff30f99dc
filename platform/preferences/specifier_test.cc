/*
 * Checks how a row stores its properties and how user input becomes a value. The input test runs a
 * table of cases: control() makes a fresh row of the given cell type with the same range and
 * entries, and valueForUserInput converts the text. Each case then compares both the value and
 * whether a reason was given.
 */
#include "platform/preferences/specifier.h"

#include <gtest/gtest.h>

#include "platform/preferences/user_input.h"

namespace preferences {
namespace {

TEST(Specifier, PropertiesKeepTheOrderFirstSetAndReplaceInPlace) {
  SpecifierRef s = Specifier::groupSpecifierWithName("g");
  s->setProperty("footerText", Value("a"));
  s->setProperty("cellClass", ClassName{"Cell"});
  // The key exists already, so the count stays 2 and "footerText" stays at index 0.
  s->setProperty("footerText", Value("b"));
  ASSERT_EQ(s->properties().size(), 2u);
  EXPECT_EQ(s->properties()[0].first, "footerText");
  EXPECT_EQ(*s->valueProperty("footerText"), Value("b"));
  EXPECT_EQ(s->valueProperty("cellClass"), nullptr) << "a class is no property-list value";
  EXPECT_EQ(std::get<ClassName>(*s->propertyForKey("cellClass")).name, "Cell");
  EXPECT_EQ(s->propertyForKey("missing"), nullptr);
}

SpecifierRef control(CellType cell) {
  SpecifierRef s = Specifier::preferenceSpecifierNamed(std::nullopt, nullptr, {}, {}, std::nullopt, cell, std::nullopt);
  // The bounds are whole numbers while a slider yields a double: 99 is expected back as 40.0 and
  // -3 as 0.0.
  s->setProperty("min", Value(0));
  s->setProperty("max", Value(40));
  // "Both" appears twice, with values 0 and 1, so the expected 0 proves that the first match wins.
  s->setValues({Value(0), Value("Trip"), Value(1)}, {"Both", "Trip", "Both"}, {"Both", "Trip", "Both"});
  return s;
}

TEST(UserInput, EachControlHandsItsOwnKindOfValue) {
  const struct {
    CellType cell;
    const char* input;
    std::optional<Value> want;
  } cases[] = {
      {CellType::Switch, "on", Value(true)},       {CellType::Switch, "off", Value(false)},
      {CellType::Switch, "yes", std::nullopt},      {CellType::Slider, "12.5", Value(12.5)},
      {CellType::Slider, "7", Value(7.0)},          {CellType::Slider, "99", Value(40.0)},
      {CellType::Slider, "-3", Value(0.0)},         {CellType::Slider, "abc", std::nullopt},
      {CellType::Slider, "", std::nullopt},         {CellType::Slider, "nan", std::nullopt},
      {CellType::LinkList, "Both", Value(0)},       {CellType::LinkList, "Trip", Value("Trip")},
      {CellType::LinkList, "both", std::nullopt},   {CellType::EditText, "", Value("")},
      {CellType::EditText, " 9 0", Value(" 9 0")}, {CellType::Link, "x", std::nullopt},
  };
  for (const auto& c : cases) {
    std::string why;
    EXPECT_EQ(valueForUserInput(*control(c.cell), c.input, &why), c.want)
        << "cell " << static_cast<int>(c.cell) << " input '" << c.input << "'";
    // A reason must be present exactly when no value is; `why` is new for each case, so no earlier
    // text can leak in.
    EXPECT_EQ(why.empty(), c.want.has_value()) << c.input;
  }
}

}  // namespace
}  // namespace preferences
