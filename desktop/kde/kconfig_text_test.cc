/*
 * Checks the editing of KDE configuration text as whole strings, before and after, so that a
 * change to any other line shows up as a failure. Writing, removing and reading back are covered,
 * all for one entry in a nested group.
 */
#include "desktop/kde/kconfig_text.h"

#include <gtest/gtest.h>

namespace desktop {
namespace {

const KconfigGroup kImage{"Greeter", "Wallpaper", "org.kde.image", "General"};

TEST(KconfigText, SettingAnEntryChangesOnlyThatLine) {
  const struct {
    const char* name;
    const char* before;
    const char* after;
  } cases[] = {
      {"replaces the entry in its group, not a same-named key elsewhere",
       "[Daemon]\nImage=keep\n\n[Greeter][Wallpaper][org.kde.image][General]\nImage=old\nFillMode=2\n",
       "[Daemon]\nImage=keep\n\n[Greeter][Wallpaper][org.kde.image][General]\nImage=file:///new\nFillMode=2\n"},
      {"adds to the group after its last entry, before the blank line",
       "[Greeter][Wallpaper][org.kde.image][General]\nFillMode=2\n\n[Other]\nA=1\n",
       "[Greeter][Wallpaper][org.kde.image][General]\nFillMode=2\nImage=file:///new\n\n[Other]\nA=1\n"},
      {"adds the group at the end when missing", "# comment\n[Daemon]\nAutolock=false",
       "# comment\n[Daemon]\nAutolock=false\n\n[Greeter][Wallpaper][org.kde.image][General]\nImage=file:///new\n"},
      {"an empty file gets the group", "", "[Greeter][Wallpaper][org.kde.image][General]\nImage=file:///new\n"},
      {"an entry with options is the same key",
       "[Greeter][Wallpaper][org.kde.image][General]\nImage[$e]=$HOME/x.jpg\n",
       "[Greeter][Wallpaper][org.kde.image][General]\nImage=file:///new\n"},
  };
  // Every case sets the same key to the same value; only the starting text differs, and the name
  // tells which case failed.
  for (const auto& c : cases) {
    EXPECT_EQ(withKconfigEntry(c.before, kImage, "Image", "file:///new"), c.after) << c.name;
  }
}

TEST(KconfigText, RemovingAnEntryKeepsTheRest) {
  EXPECT_EQ(withKconfigEntry("[Greeter][Wallpaper][org.kde.image][General]\nImage=x\nFillMode=2\n", kImage, "Image",
                             std::nullopt),
            "[Greeter][Wallpaper][org.kde.image][General]\nFillMode=2\n");
  // Neither the group nor the entry exists here, so the removal must not add an empty group.
  EXPECT_EQ(withKconfigEntry("[Daemon]\nA=1\n", kImage, "Image", std::nullopt), "[Daemon]\nA=1\n");
}

TEST(KconfigText, ValuesRoundTripThroughEscapes) {
  // The values cover inner blanks, blanks at both edges, a backslash, and a newline with a tab.
  for (const std::string& value : {std::string("/a b/c.jpg"), std::string(" lead and trail "),
                                  std::string("back\\slash"), std::string("two\nlines\ttab")}) {
    const std::string text = withKconfigEntry("", kImage, "Image", value);
    // The text should be a header line and an entry line. The first newline must then also be the
    // last one before the final newline; an unescaped newline in the value would add another.
    EXPECT_EQ(text.find('\n'), text.rfind('\n', text.size() - 2)) << "one line per entry: " << text;
    EXPECT_EQ(kconfigEntry(text, kImage, "Image"), value) << text;
  }
  // The key exists only in the parent group, which must not answer for the nested one.
  EXPECT_EQ(kconfigEntry("[Greeter]\nImage=x\n", kImage, "Image"), std::nullopt);
}

}  // namespace
}  // namespace desktop
