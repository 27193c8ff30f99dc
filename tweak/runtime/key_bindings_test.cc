#include "tweak/runtime/key_bindings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>

#include "tweak/runtime/state_report.h"
#include "testing/tweak_home_screen.h"

namespace tweak {
namespace {

namespace plist = foundation::plist;
using preferences_file::Kind;
using test_support::TweakHomeScreen;

// Every bound key, with the snapshot section of the state report it shows in.
struct BoundKey {
  const preferences_file::Key& key;
  const char* section;
};
std::vector<BoundKey> everyBoundKey() {
  std::vector<BoundKey> all;
  for (const auto& b : lumirollBindings()) all.push_back({b.key, "lumiroll"});
  for (const auto& b : tempovueBindings()) all.push_back({b.key, "tempovue"});
  return all;
}

plist::Dictionary& section(plist::Dictionary& state, const char* name) {
  return *state.at(name).get<plist::Dictionary>();
}

// The built-in value as the state report shows it; none for a key without one.
std::optional<plist::Value> reported(const preferences_file::BuiltIn& builtIn) {
  if (const bool* b = std::get_if<bool>(&builtIn)) return plist::Value(*b);
  if (const std::int32_t* n = std::get_if<std::int32_t>(&builtIn)) return plist::Value(std::int64_t{*n});
  if (const std::string_view* t = std::get_if<std::string_view>(&builtIn)) return plist::Value(std::string(*t));
  return std::nullopt;
}

// A value a settings page could store under the key, other than its built-in, and what the tweak
// then holds.
struct Sample {
  plist::Value stored;
  plist::Value held;
};
Sample sampleFor(const preferences_file::Key& key) {
  switch (key.kind) {
    case Kind::Boolean: {
      const bool other = !std::get<bool>(key.builtIn);
      return {other, other};
    }
    case Kind::Integer:
      return {2, std::int64_t{2}};
    case Kind::Number:
      return {12.9, std::int64_t{12}};  // the slider's fraction is cut off
    case Kind::IntervalText:
      return {"90", std::int64_t{90}};
    case Kind::TimeOfDay:
      return {"22:00", "22:00"};
    case Kind::Text:
      return {"Travel", "Travel"};
    case Kind::TextArray:  // entries of another type are left out, equal ones kept
      return {plist::Array{"07:30", 5, "07:30"}, plist::Array{"07:30", "07:30"}};
  }
  return {};
}

TEST(KeyBindings, EveryKeyIsBoundOnceInTheSnapshotOfItsMode) {
  const auto count = [](auto bindings, std::string_view name) {
    return std::count_if(bindings.begin(), bindings.end(), [&](const auto& b) { return b.key.name == name; });
  };
  for (const preferences_file::Key& key : preferences_file::kKeys) {
    const bool lumirollKey = key.mode == preferences_file::Mode::Lumiroll;
    EXPECT_EQ(count(lumirollBindings(), key.name), lumirollKey ? 1 : 0) << key.name;
    // The master switch governs Tempovue mode too.
    const bool inTempovue = !lumirollKey || key.name == "lumirollGeneralEnabled";
    EXPECT_EQ(count(tempovueBindings(), key.name), inTempovue ? 1 : 0) << key.name;
  }
  EXPECT_EQ(lumirollBindings().size() + tempovueBindings().size(), std::size(preferences_file::kKeys) + 1);
}

TEST(KeyBindings, WithoutAFileEverySnapshotFieldHoldsItsBuiltInValue) {
  TweakHomeScreen home;
  plist::Dictionary state = describeState(home.load());
  for (const BoundKey& b : everyBoundKey()) {
    const plist::Dictionary& s = section(state, b.section);
    const auto it = s.find(b.key.name);
    const std::optional<plist::Value> want = reported(b.key.builtIn);
    if (!want) {
      EXPECT_EQ(it, s.end()) << b.key.name;
    } else {
      ASSERT_NE(it, s.end()) << b.key.name;
      EXPECT_EQ(it->second, *want) << b.key.name;
    }
  }
}

// Each key alone in the file reaches its field and no other, and stays once the key is removed.
TEST(KeyBindings, EveryKeyReachesItsFieldAloneAndOutlivesItsRemoval) {
  TweakHomeScreen plain;
  const plist::Dictionary defaults = describeState(plain.load());
  for (const BoundKey& b : everyBoundKey()) {
    const Sample sample = sampleFor(b.key);
    TweakHomeScreen home;
    home.write(b.key.name, sample.stored);
    Tweak& tweak = home.load();
    plist::Dictionary want = defaults;
    // The master switch shows in both snapshots; every other key in its own.
    for (const char* name : {"lumiroll", "tempovue"}) {
      if (name == std::string_view(b.section) || b.key.name == "lumirollGeneralEnabled") {
        section(want, name)[std::string(b.key.name)] = sample.held;
      }
    }
    EXPECT_EQ(describeState(tweak), want) << b.key.name;

    std::filesystem::remove(home.preferencesFile());
    home.write("unrelatedKey", true);
    home.postAndDrain(std::string(preferences_file::kReloadLumirollNotification));
    home.postAndDrain(std::string(preferences_file::kReloadTempovueNotification));
    EXPECT_EQ(describeState(tweak), want) << b.key.name << " after its removal";
  }
}

}  // namespace
}  // namespace tweak
