/*
 * Checks toXml three ways: against exact expected text, against Python's plistlib, and by reading
 * its output back with parse. everyTypeButReals supplies the same nested dictionary to both
 * plistlib tests, and the second adds reals to its copy. Doubles, dates and text that XML cannot
 * carry each have a table of edge cases that a loop runs through the writer.
 */
#include <cmath>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "platform/foundation/plist.h"
#include "testing/plist_test_support.h"

namespace foundation::plist {
namespace {

TEST(PlistXmlWriter, WritesApplesLayout) {
  // The keys are given out of order, while the expected text has them in byte order: "B" (0x42)
  // comes before "a" (0x61).
  const Dictionary dictionary{
      {"b", true},
      {"a", "x & <y>"},
      {"n", -12},
      {"r", 0.1},
      {"d", Date{0}},
      {"data", Data{{0, 1, 2, 3}}},
      {"list", Array{false, Array{}, 2.5}},
      {"empty", Dictionary{}},
      {"B", ""},
  };
  // Empty containers collapse to one tag, but an empty string keeps its pair. Base64 lines sit at
  // the indent of their data tag, not one deeper.
  EXPECT_EQ(toXml(Value(dictionary)),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
            "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
            "<plist version=\"1.0\">\n"
            "<dict>\n"
            "\t<key>B</key>\n"
            "\t<string></string>\n"
            "\t<key>a</key>\n"
            "\t<string>x &amp; &lt;y&gt;</string>\n"
            "\t<key>b</key>\n"
            "\t<true/>\n"
            "\t<key>d</key>\n"
            "\t<date>2001-01-01T00:00:00Z</date>\n"
            "\t<key>data</key>\n"
            "\t<data>\n"
            "\tAAECAw==\n"
            "\t</data>\n"
            "\t<key>empty</key>\n"
            "\t<dict/>\n"
            "\t<key>list</key>\n"
            "\t<array>\n"
            "\t\t<false/>\n"
            "\t\t<array/>\n"
            "\t\t<real>2.5</real>\n"
            "\t</array>\n"
            "\t<key>n</key>\n"
            "\t<integer>-12</integer>\n"
            "\t<key>r</key>\n"
            "\t<real>0.10000000000000001</real>\n"
            "</dict>\n"
            "</plist>\n");
}

// A dictionary of every type but reals, nested, with data long enough to wrap at several indents.
Dictionary everyTypeButReals() {
  std::vector<std::uint8_t> bytes(200);
  // The cast wraps modulo 256: i = 37 gives 259, stored as 3.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
  // The same 200 bytes are written at indent 1 under "blob" and at indent 4 under "deep", below
  // two dictionaries and an array.
  return Dictionary{
      {"albumNameHomescreenLumiroll", "Caf\xC3\xA9 \xF0\x9F\x98\x80 & <friends>"},
      {"lumirollEnabled", false},
      {"wallpaperModeLumiroll", 2},
      {"big", std::numeric_limits<std::int64_t>::min()},
      {"moments", Array{"08:30", "21:05"}},
      {"when", Date{604713599}},
      {"blob", Data{bytes}},
      {"odd", Data{{1, 2, 3, 4, 5}}},
      {"none", Data{}},
      {"deep", Dictionary{{"a", Array{Dictionary{{"b", Data{bytes}}}, Array{}, Dictionary{}}}}},
  };
}

TEST(PlistXmlWriter, WritesWhatPlistlibWritesAndReads) {
  SKIP_WITHOUT_PLISTLIB();
  // Reals would break a byte-for-byte comparison: plistlib writes 0.1 as "0.1", toXml as
  // "0.10000000000000001".
  const std::string ours = toXml(Value(everyTypeButReals()));
  // plistlib.dumps sorts keys by default, so the match also depends on toXml's key order.
  const auto theirs = testing::runPython(
      "import plistlib, sys\n"
      "sys.stdout.buffer.write(plistlib.dumps(plistlib.loads(sys.stdin.buffer.read())))\n",
      ours);
  ASSERT_TRUE(theirs);
  EXPECT_EQ(*theirs, ours);
}

TEST(PlistXmlWriter, PlistlibReadsBackEveryValueExactly) {
  SKIP_WITHOUT_PLISTLIB();
  Dictionary dictionary = everyTypeButReals();
  const double reals[] = {0.1, 1.0 / 3, 5e-324, std::numeric_limits<double>::max(), -0.0, 1e21, 123456789.125,
                          std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
  Array realArray(std::begin(reals), std::end(reals));
  dictionary["reals"] = realArray;
  // plistlib reads our XML and writes it again as a binary file, which keeps every double's bits.
  const auto binary = testing::runPython(
      "import plistlib, sys\n"
      "v = plistlib.loads(sys.stdin.buffer.read())\n"
      "sys.stdout.buffer.write(plistlib.dumps(v, fmt=plistlib.FMT_BINARY))\n",
      toXml(Value(dictionary)));
  ASSERT_TRUE(binary);
  const auto back = parse(*binary);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, Value(dictionary));
  const auto* backReals = back->get<Dictionary>()->at("reals").get<Array>();
  // Must stop the test on a mismatch, since the loop indexes both lists by the length of
  // realArray.
  ASSERT_EQ(backReals->size(), realArray.size());
  for (std::size_t i = 0; i < realArray.size(); ++i) {
    // -0.0 == 0.0 holds for doubles, so equality alone would miss a lost sign.
    EXPECT_EQ(std::signbit(*(*backReals)[i].get<double>()), std::signbit(reals[i])) << reals[i];
  }
}

TEST(PlistXmlWriter, RealsReadBackToTheSameDouble) {
  const double cases[] = {0.1, 1.0 / 3, 5e-324, 2.2250738585072014e-308, std::numeric_limits<double>::max(),
                          -0.0, 1e21, 1e-7, 123456789.125, -std::numeric_limits<double>::infinity()};
  for (double d : cases) {
    const auto back = parse(toXml(Value(d)));
    ASSERT_TRUE(back && back->is<double>()) << d;
    // Comparing bytes tells -0.0 from 0.0 and catches an error in the last bit.
    EXPECT_EQ(std::memcmp(back->get<double>(), &d, sizeof d), 0) << toXml(Value(d));
  }
  // NaN has many bit patterns and the text need not keep which one, so it is checked with isnan,
  // apart from the table.
  const auto nan = parse(toXml(Value(std::numeric_limits<double>::quiet_NaN())));
  ASSERT_TRUE(nan && nan->is<double>());
  EXPECT_TRUE(std::isnan(*nan->get<double>()));
}

TEST(PlistXmlWriter, DatesAreWholeSecondsWithinFourDigitYears) {
  // Rounding is downward, not toward zero: -0.5 becomes second -1, the last one of 2000. Values
  // beyond the four-digit years are clamped to the first or last second, and NaN falls back to 0.
  const struct {
    double seconds;
    const char* want;
  } cases[] = {
      {0, "2001-01-01T00:00:00Z"},
      {604713599.75, "2020-02-29T23:59:59Z"},  // the fraction is dropped
      {-0.5, "2000-12-31T23:59:59Z"},          // toward the past, as the calendar counts
      {1e300, "9999-12-31T23:59:59Z"},
      {-1e300, "0001-01-01T00:00:00Z"},
      {std::numeric_limits<double>::quiet_NaN(), "2001-01-01T00:00:00Z"},
  };
  for (const auto& c : cases) {
    const std::string xml = toXml(Value(Date{c.seconds}));
    EXPECT_NE(xml.find(std::string("<date>") + c.want + "</date>"), std::string::npos) << c.seconds << "\n" << xml;
    EXPECT_TRUE(parse(xml)) << c.seconds;
  }
}

// Text XML cannot carry becomes U+FFFD, so the file stays readable; a carriage return survives.
TEST(PlistXmlWriter, WritesOnlyTextEveryReaderAccepts) {
  const std::string r = "\xEF\xBF\xBD";
  // The number of replacements follows decodeUtf8's steps. In ED A0 80 the second byte exceeds 9F,
  // so ED is consumed alone and the two stray bytes follow: three marks. E2 98 is a valid prefix
  // cut short, consumed whole: one mark. The explicit length 5 keeps the text after the embedded
  // NUL.
  const struct {
    std::string text;
    std::string want;
  } cases[] = {
      {std::string("a\x01" "b\0c", 5), "a" + r + "b" + r + "c"},
      {"bad \xFF utf8", "bad " + r + " utf8"},
      {"cut \xE2\x98", "cut " + r},
      {"\xED\xA0\x80", r + r + r},  // an encoded surrogate
      {"\xC0\xAF", r + r},          // an overlong form
      {"\xEF\xBF\xBE", r},          // U+FFFE
      {"tab\tnewline\ncr\r\n", "tab\tnewline\ncr\r\n"},
      {"\x7F \xF4\x8F\xBF\xBF", "\x7F \xF4\x8F\xBF\xBF"},
  };
  for (const auto& c : cases) {
    // Using the text as both key and value covers the separate path for keys, which go through
    // carriedEntries when a character has to be replaced.
    const std::string xml = toXml(Value(Dictionary{{c.text, c.text}}));
    EXPECT_EQ(parse(xml), Value(Dictionary{{c.want, c.want}})) << xml;
    if (testing::havePlistlib()) {
      EXPECT_TRUE(testing::runPython("import plistlib, sys\nplistlib.loads(sys.stdin.buffer.read())\n", xml)) << xml;
    }
  }
}

}  // namespace
}  // namespace foundation::plist
