/*
 * Tests which texts become URLs and how their schemes are read, then which of those URLs the
 * installed apps accept.
 */
#include "platform/uikit/application.h"

#include <gtest/gtest.h>

#include <vector>

namespace uikit {
namespace {

TEST(URL, MakesUrlsOnlyOfCleanText) {
  EXPECT_FALSE(URL::URLWithString(""));
  EXPECT_FALSE(URL::URLWithString("https://x.org/a b"));
  EXPECT_FALSE(URL::URLWithString("tweetbot:\n"));
  // The scheme comes back in lower case, which the lookup in InstalledApps relies on.
  EXPECT_EQ(URL::URLWithString("TweetBot:")->scheme(), "tweetbot");
  EXPECT_EQ(URL::URLWithString("tweetbot:///user_profile/q")->absoluteString(), "tweetbot:///user_profile/q");
  EXPECT_EQ(URL::URLWithString("no-scheme-here")->scheme(), "");
  // A scheme cannot begin with a digit, so the text is still a URL but has no scheme.
  EXPECT_EQ(URL::URLWithString("1x:y")->scheme(), "");
}

TEST(InstalledApps, OpensOnlyWhatAnInstalledAppHandles) {
  std::vector<std::string> opened;
  // Registered with a capital to show that the case of the given schemes does not matter.
  InstalledApps apps({"Tweetbot"}, [&](const URL& u) { opened.push_back(u.absoluteString()); });
  EXPECT_TRUE(apps.canOpenURL(*URL::URLWithString("tweetbot:")));
  EXPECT_FALSE(apps.canOpenURL(*URL::URLWithString("twitter:")));
  EXPECT_TRUE(apps.canOpenURL(*URL::URLWithString("https://example.org")));
  EXPECT_FALSE(apps.canOpenURL(*URL::URLWithString("noscheme")));
  EXPECT_FALSE(apps.openURL(*URL::URLWithString("twitter://user")));
  EXPECT_TRUE(apps.openURL(*URL::URLWithString("tweetbot:///x")));
  // The refused twitter URL never reached the callback.
  EXPECT_EQ(opened, (std::vector<std::string>{"tweetbot:///x"}));
}

}  // namespace
}  // namespace uikit
