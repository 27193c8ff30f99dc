/*
 * Checks a store that remembers settings' values in a JSON file, using a fresh temporary folder
 * per test. Each test builds the store on a path, then compares what it answers with what the disk
 * holds. Covered are a second run over the same file, a file of the wrong shape, and a path that
 * cannot be written.
 */
#include "desktop/common/original_values.h"

#include <gtest/gtest.h>

#include <fstream>

#include "testing/temporary_folder.h"

namespace desktop {
namespace {
namespace fs = std::filesystem;

TEST(OriginalValues, TheFirstValueOfASettingIsTheOneKeptAcrossRuns) {
  test_support::TemporaryFolder dir;
  const fs::path file = dir / "saved" / "original-settings.json";
  {
    // The inner scope destroys this store before `again` opens the same path, so the values
    // checked below must come from the file.
    OriginalValues originals(file);
    EXPECT_TRUE(originals.remember({"gsettings", "org.gnome.desktop.background", "picture-uri", "'file:///mine.jpg'"}));
    // A repeated key still answers true, though the value kept stays mine.jpg.
    EXPECT_TRUE(originals.remember({"gsettings", "org.gnome.desktop.background", "picture-uri", "'file:///ours.jpg'"}));
    EXPECT_TRUE(originals.remember({"kconfig", "/home/u/.config/kscreenlockerrc", "Greeter/Image", std::nullopt}));
  }
  OriginalValues again(file);
  ASSERT_EQ(again.values().size(), 2u);
  EXPECT_EQ(again.values()[0].value, "'file:///mine.jpg'");
  EXPECT_EQ(again.values()[1].value, std::nullopt);
  EXPECT_TRUE(again.forget());
  EXPECT_FALSE(fs::exists(file));
}

TEST(OriginalValues, AnUnreadableFileIsKeptAsideNotOverwritten) {
  test_support::TemporaryFolder dir;
  const fs::path file = dir / "original-settings.json";
  std::ofstream(file) << "{\"values\": [ {\"store\": 3} ]}";
  std::string warning;
  OriginalValues originals(file, &warning);
  EXPECT_TRUE(originals.values().empty());
  EXPECT_TRUE(fs::exists(dir / "original-settings.json.unreadable"));
  EXPECT_NE(warning.find("cannot be read"), std::string::npos) << warning;
}

TEST(OriginalValues, AValueThatCannotBeWrittenIsNotKept) {
  test_support::TemporaryFolder dir;
  // A plain file stands where the parent folder would go, so the write must fail.
  std::ofstream(dir / "plain") << "a file where a folder should be";
  OriginalValues originals(dir / "plain" / "original-settings.json");
  EXPECT_FALSE(originals.remember({"gsettings", "s", "k", "'v'"}));
  EXPECT_FALSE(originals.has("gsettings", "s", "k"));
}

}  // namespace
}  // namespace desktop
