// What every preferences page shares, once: fresh read, UI defaults never written, a write keeping every other key, the
// notification after every setter call, the row list built once.
#include "settings/pages/preferences_page.h"

#include <gtest/gtest.h>

#include <fstream>

#include "settings/pages/test_bundle.h"

namespace settings::testing {
namespace {

// A page with two value rows and one row no key matches.
class TwoKeyPage : public PreferencesPage {
 public:
  // The base gets keys for two rows only, so the third row made below stays without one, which is
  // what the stray-row checks rely on.
  explicit TwoKeyPage(SettingsBundle& b)
      : PreferencesPage(b, "Two", {keyRow("shuffleLumiroll"), keyRow("albumNameLockscreenLumiroll")},
                    {preferences_file::kReloadLumirollNotification}) {}
  // Counts the call and then forwards it, so a test can check both how often the title was set and
  // what it became.
  void setTitle(std::string title) override {
    ++titles;
    PreferencesPage::setTitle(std::move(title));
  }
  int titles = 0;
  int builds = 0;

 protected:
  std::vector<SpecifierRef> makeRows() override {
    ++builds;
    return {valueRow("Shuffle", "shuffleLumiroll", preferences::CellType::Switch),
            valueRow("Album", "albumNameLockscreenLumiroll", preferences::CellType::LinkList),
            valueRow("Stray", "notAKey", preferences::CellType::Switch)};
  }
};

class PreferencesPageTest : public BundleTest {
 protected:
  PreferencesPageTest() {
    // The page class has to be registered before open() asks for it by name. The factory makes a
    // TwoKeyPage, which is why the static cast on the next line holds.
    classes_.registerPage("TwoKeyPage", [this] { return std::make_shared<TwoKeyPage>(bundle_); });
    page = std::static_pointer_cast<TwoKeyPage>(open("TwoKeyPage"));
  }
  std::shared_ptr<TwoKeyPage> page;
};

TEST_F(PreferencesPageTest, EveryValueIsReadAfreshAndDefaultsAreNeverWritten) {
  // No file exists yet, so false comes from the key table; the album key has no default to show
  // and the stray row has no key, so both read as nothing.
  EXPECT_EQ(value("shuffleLumiroll"), Value(false));
  EXPECT_EQ(value("albumNameLockscreenLumiroll"), std::nullopt);
  EXPECT_EQ(value("notAKey"), std::nullopt);
  // Showing a default must not create the file, or the default would turn into a stored choice.
  EXPECT_FALSE(std::filesystem::exists(file()));
  store({{"shuffleLumiroll", Value("not a boolean")}, {"albumNameLockscreenLumiroll", Value("Trips")}});
  EXPECT_EQ(value("shuffleLumiroll"), Value("not a boolean")) << "stored objects come back unchanged";
  EXPECT_EQ(value("albumNameLockscreenLumiroll"), Value("Trips"));
  // store() replaces the whole file, so the album name written above is gone and must read as
  // nothing again two lines down.
  store({{"shuffleLumiroll", Value(true)}});
  EXPECT_EQ(value("shuffleLumiroll"), Value(true));
  EXPECT_EQ(value("albumNameLockscreenLumiroll"), std::nullopt);
  // Text that is no property list reads like a missing file: the default false returns, not the
  // true that was read just before.
  std::ofstream(file()) << "not a property list";
  EXPECT_EQ(value("shuffleLumiroll"), Value(false));
}

TEST_F(PreferencesPageTest, AWriteKeepsEveryOtherKey) {
  // Covers an array, a string, a nested dictionary and a key this page has no row for, so a write
  // that rebuilt the file from the page's own rows would fail here.
  const plist::Dictionary before{{"moments", plist::Array{Value("07:00")}},
                                 {"cycleStartTime", Value("22:00")},
                                 {"shuffleLumiroll", Value(false)},
                                 {"somethingElse", plist::Dictionary{{"x", Value(1)}}}};
  store(before);
  set("shuffleLumiroll", Value(true));
  plist::Dictionary want = before;
  want["shuffleLumiroll"] = Value(true);
  EXPECT_EQ(stored(), want);
  // Garbage holds nothing to merge with, so the next write starts from an empty dictionary and
  // leaves just its own key.
  std::ofstream(file()) << "garbage";
  set("albumNameLockscreenLumiroll", Value("Pets"));
  EXPECT_EQ(stored(), (plist::Dictionary{{"albumNameLockscreenLumiroll", Value("Pets")}}));
}

TEST_F(PreferencesPageTest, EverySetterCallPostsThePageNotificationWrittenOrNot) {
  set("shuffleLumiroll", Value(true));
  set("shuffleLumiroll", Value(true));
  set("notAKey", Value(true));
  // One post each for a changed value, the same value again and a row without a key; the
  // parentheses make this a vector of three equal strings.
  EXPECT_EQ(posted, (std::vector<std::string>(3, kLumirollReload)));
  EXPECT_EQ(stored(), (plist::Dictionary{{"shuffleLumiroll", Value(true)}})) << "no key matched the stray row";
}

TEST_F(PreferencesPageTest, AFailedWriteIsLoggedAndToldToTheAppsSink) {
  struct Sink final : preferences::WriteFailureSink {
    void writeFailed(const std::string& reason) override { reasons.push_back(reason); }
    std::vector<std::string> reasons;
  } sink;
  // The bundle keeps a reference to env_, so a sink set after the bundle was built is still the
  // one a failed write finds.
  env_.writeFailures = &sink;
  // A file where the preferences folder belongs: no write can succeed.
  std::filesystem::create_directories(file().parent_path().parent_path());
  // The folder above was created but not this one, which leaves the name free for a plain file
  // that blocks creating the folder. set() still expects true from the setter, even though the
  // write fails.
  std::ofstream(file().parent_path()) << "in the way";
  set("shuffleLumiroll", Value(true));
  ASSERT_EQ(sink.reasons.size(), 1u);
  EXPECT_NE(sink.reasons[0].find("cannot create the folder"), std::string::npos) << sink.reasons[0];
  ASSERT_FALSE(log_.lines.empty());
  // The log line is the sink's reason behind a fixed prefix, so the user and the log are told the
  // same thing.
  EXPECT_EQ(log_.lines.back(), "[Lumiroll Settings] " + sink.reasons[0]);
}

TEST_F(PreferencesPageTest, TheRowListIsBuiltOnceAndTheTitleSetOnce) {
  const auto* first = &page->specifiers();
  // Held as its own copy rather than as a reference into the vector, so rows replaced in place
  // would show up as a difference below. The address of the vector alone would not reveal that.
  const SpecifierRef row0 = page->specifiers()[0];
  page->viewWillAppear(true);
  EXPECT_EQ(&page->specifiers(), first);
  EXPECT_EQ(page->specifiers()[0], row0);
  EXPECT_EQ(page->builds, 1);
  EXPECT_EQ(page->titles, 1);
  EXPECT_EQ(page->title(), "Two");
}

// Keys that pages leave blank, such as tempovueTime and moments, give the same empty result as a
// key that does not exist, so callers cannot tell the two apart.
TEST(UiDefaults, ComeFromTheKeyTableExceptWherePagesShowNothing) {
  const struct {
    const char* key;
    std::optional<Value> want;
  } cases[] = {
      {"lumirollGeneralEnabled", Value(true)}, {"tempovueEnabled", Value(false)}, {"blurStrengthTempovue", Value(5)},
      {"wallpaperModeTempovue", Value(0)},     {"cycleEndTime", Value("20:00")},  {"tempovueTime", std::nullopt},
      {"albumNameHomescreenTempovue", std::nullopt}, {"moments", std::nullopt}, {"noSuchKey", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(uiDefaultOf(c.key), c.want) << c.key;
}

}  // namespace
}  // namespace settings::testing
