/*
 * Feeds small XML property lists to parse() and compares the value, or the refusal, with what is
 * expected. Two helpers build the input: one wraps a body in the usual prolog and root element,
 * the other makes arrays nested to a chosen depth. Most tests are tables of bodies and wanted
 * results; others go through toXml() and back, switch the process locale, or run Python's plistlib
 * on the same texts and compare answers. The locale switch is process-wide state, so the class
 * that makes it also puts it back when it goes out of scope.
 */
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/foundation/plist.h"
#include "platform/foundation/plist_text.h"
#include "testing/plist_test_support.h"

namespace foundation::plist {
namespace {

// The body is inserted as raw markup, not escaped, so a case can carry broken structure or
// entities on purpose. The truncation test relies on the document ending in exactly one newline
// after the closing plist tag.
std::string document(std::string_view body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
         "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
         "<plist version=\"1.0\">" +
         std::string(body) + "</plist>\n";
}

// Depth counts containers: 2 gives an array holding one empty array, and 0 gives an empty string.
std::string nested(int depth) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += "<array>";
  for (int i = 0; i < depth; ++i) s += "</array>";
  return s;
}

TEST(PlistXmlReader, ReadsEveryScalarStrictly) {
  const double inf = std::numeric_limits<double>::infinity();
  // Expected values that no literal can hold are computed: 99999999999 * 10^9 + 999999999 makes
  // the twenty nines, and -2^127 is written as -(2^126) * 2 because 2^127 itself does not fit a
  // signed 128-bit integer. Dates count seconds from the start of 2001, so 2000Z is minus 366
  // days, 2000 being a leap year. 2020-02-29T23:59:59Z is 6998 whole days plus 86399 seconds,
  // which is 604713599.
  const struct {
    const char* body;
    // An empty optional means parse() must refuse the whole document, not give some default value.
    std::optional<Value> want;
  } cases[] = {
      {"<integer>0123</integer>", Value(123)},  // decimal, never octal
      {"<integer>0x10</integer>", Value(16)},
      {"<integer>0X1f</integer>", Value(31)},
      {"<integer> 12\n</integer>", Value(12)},
      {"<integer>+5</integer>", Value(5)},
      {"<integer>-7</integer>", Value(-7)},
      {"<integer>1_000</integer>", Value(1000)},
      {"<integer>-9223372036854775808</integer>", Value(std::numeric_limits<std::int64_t>::min())},
      {"<integer>9223372036854775807</integer>", Value(std::numeric_limits<std::int64_t>::max())},
      {"<integer>9223372036854775808</integer>", Value::integer(Int128{1} << 63)},  // beyond 64 bits
      {"<integer>0xFFFFFFFFFFFFFFFF</integer>", Value::integer(Int128{UINT64_MAX})},
      {"<integer>-99999999999999999999</integer>", Value::integer(-Int128{99999999999} * 1000000000 - 999999999)},
      {"<integer>-170141183460469231731687303715884105728</integer>", Value::integer(-(Int128{1} << 126) * 2)},
      {"<integer>170141183460469231731687303715884105728</integer>", Value(0x1p127)},  // beyond 128: a real
      {"<integer>abc</integer>", std::nullopt},
      {"<integer>12abc</integer>", std::nullopt},
      {"<integer></integer>", std::nullopt},
      {"<integer>12.5</integer>", std::nullopt},
      {"<integer>-0x10</integer>", std::nullopt},
      {"<integer> 0x10</integer>", std::nullopt},
      {"<integer>0x</integer>", std::nullopt},
      {"<integer>0o17</integer>", std::nullopt},
      {"<integer>1__0</integer>", std::nullopt},
      {"<integer>_1</integer>", std::nullopt},
      {"<integer>1_</integer>", std::nullopt},
      {"<integer>- 1</integer>", std::nullopt},
      {"<real>1.5</real>", Value(1.5)},
      {"<real> -2 </real>", Value(-2.0)},
      {"<real>1e3</real>", Value(1000.0)},
      {"<real>1.</real>", Value(1.0)},
      {"<real>.5</real>", Value(0.5)},
      {"<real>1E-2</real>", Value(0.01)},
      {"<real>+infinity</real>", Value(inf)},
      {"<real>-Inf</real>", Value(-inf)},
      {"<real>1e999</real>", Value(inf)},
      {"<real>1e-999</real>", Value(0.0)},
      {"<real>1,5</real>", std::nullopt},
      {"<real>0x10</real>", std::nullopt},
      {"<real></real>", std::nullopt},
      {"<real>.</real>", std::nullopt},
      {"<real>e5</real>", std::nullopt},
      {"<real>1e</real>", std::nullopt},
      {"<real>abc</real>", std::nullopt},
      {"<real>infinit</real>", std::nullopt},
      {"<date>2001-01-01T00:00:00Z</date>", Value(Date{0})},
      {"<date>2020-02-29T23:59:59Z</date>", Value(Date{604713599})},
      {"<date>2001-01-02Z</date>", Value(Date{86400})},
      {"<date>2000Z</date>", Value(Date{-366 * 86400.0})},
      {"<date>2019-02-29T00:00:00Z</date>", std::nullopt},
      {"<date>2020-01-02T03:04:05</date>", std::nullopt},
      {"<date>2020-01-02T24:00:00Z</date>", std::nullopt},
      {"<date>0000-01-01T00:00:00Z</date>", std::nullopt},
      {"<date>2020-01-02T03:04:05Zjunk</date>", std::nullopt},
      {"<date> 2020-01-02T03:04:05Z</date>", std::nullopt},
      {"<data>AAEC</data>", Value(Data{{0, 1, 2}})},
      {"<data>\n\tAA EC\n\tAA==\n</data>", Value(Data{{0, 1, 2, 0}})},
      {"<data></data>", Value(Data{})},
      {"<data>AAE</data>", std::nullopt},
      {"<data>!!!!</data>", std::nullopt},
      {"<data>A=AA</data>", std::nullopt},
      {"<string>a &amp; &lt;b&gt; &#x263A;</string>", Value("a & <b> \xE2\x98\xBA")},
      {"<string/>", Value("")},
      {"<true/>", Value(true)},
      {"<false></false>", Value(false)},
      {"<true>x</true>", std::nullopt},
      {"<string>&#1;</string>", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse(document(c.body)), c.want) << "document body: " << c.body;
  }
}

TEST(PlistXmlReader, RefusesMalformedStructure) {
  // The empty body leaves a plist element with no root value, which is refused like the other
  // shapes here.
  const char* cases[] = {
      "",
      "<dict><key>a</key></dict>",                               // a key without a value
      "<dict><key>a</key><key>b</key><true/></dict>",            // two keys in a row
      "<dict><integer>1</integer></dict>",                       // a value without a key
      "<array><key>a</key></array>",                             // a key outside a dictionary
      "<key>a</key>",                                            // a key as root
      "<array><true/>",                                          // truncated
      "<true/><false/>",                                         // two roots
      "<foo/>",                                                  // unknown element
      "<dict><key>a</key><string>x</string>junk</dict>",         // stray text
      "<string><b>x</b></string>",                               // an element inside a leaf
      "<array><plist version=\"1.0\"><true/></plist></array>",   // plist inside a value
  };
  for (const char* body : cases) {
    EXPECT_EQ(parse(document(body)), std::nullopt) << "document body: " << body;
  }
  const std::string full = document("<dict><key>a</key><array><integer>1</integer></array></dict>");
  // The complete document must parse first, otherwise the refusals below would prove nothing about
  // truncation.
  ASSERT_TRUE(parse(full));
  // Stops short of the two longest prefixes, the full text and the text without its final newline,
  // since both hold a complete document. The longest prefix tried ends in "</plist" and lacks only
  // the bracket.
  for (std::size_t n = 0; n < full.size() - 1; ++n) {
    if (full.substr(0, n).find("</plist>") == std::string::npos) {
      EXPECT_EQ(parse(full.substr(0, n)), std::nullopt) << "truncated to " << n << " bytes";
    }
  }
}

TEST(PlistXmlReader, ReadsABareRootAndLastDuplicateKeyWins) {
  // No XML declaration, doctype or plist element surrounds this dictionary; the root value may
  // stand alone.
  EXPECT_EQ(parse("<dict><key>a</key><integer>1</integer></dict>"), Value(Dictionary{{"a", 1}}));
  // plistlib keeps the last value of a repeated key.
  EXPECT_EQ(parse(document("<dict><key>a</key><integer>1</integer><key>b</key><true/><key>a</key>"
                           "<string>x</string></dict>")),
            Value(Dictionary{{"a", "x"}, {"b", true}}));
}

TEST(PlistXmlReader, RefusesEntityDeclarations) {
  // Expanding b would give four copies of a, forty characters in all. The document must be
  // refused, not read as a string of any length.
  const std::string laughs =
      "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>"
      "<plist version=\"1.0\"><string>&b;</string></plist>";
  EXPECT_EQ(parse(laughs), std::nullopt);
  // Here the doctype names an outside file and x is not declared in the document itself, so the
  // reference must lead to a refusal and not to a string.
  const std::string external =
      "<?xml version=\"1.0\"?><!DOCTYPE plist SYSTEM \"file:///etc/passwd\">"
      "<plist version=\"1.0\"><string>&x;</string></plist>";
  EXPECT_EQ(parse(external), std::nullopt);
}

TEST(PlistXmlReader, BoundsNesting) {
  // The deepest list is read, written and read again without a call stack that grows with it, and
  // its file stays small (indentation stops growing).
  const auto deepest = parse(document(nested(kMaxDepth)));
  // Fatal on failure because the next line dereferences the result.
  ASSERT_TRUE(deepest);
  const std::string written = toXml(*deepest);
  // The bound is linear in depth. With one more tab at each level, D levels would need about D
  // squared tabs over their opening and closing lines, which passes 200 * D once D goes much
  // beyond 200.
  EXPECT_LT(written.size(), 200u * kMaxDepth);
  const auto again = parse(written);
  ASSERT_TRUE(again);
  // Comparing the two texts shows that writing is stable: a document read back from the writer's
  // output is written the same again.
  EXPECT_EQ(toXml(*again), written);
  // One level past the limit pins the boundary exactly, together with the accepted depth above.
  EXPECT_EQ(parse(document(nested(kMaxDepth + 1))), std::nullopt);
  EXPECT_EQ(parse(document(nested(200000))), std::nullopt);  // would exhaust a recursive reader
}

// A comma-decimal locale for the locale test: an installed one, or one built into a private folder.
class CommaLocale {
 public:
  // Saves the current locale's name before any attempt, because use() goes back to it after each
  // failure. The name is copied into a string since later setlocale() calls may overwrite the
  // buffer it came from.
  CommaLocale() {
    saved_ = std::setlocale(LC_ALL, nullptr);
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"}) {
      if (use(name)) return;
    }
    // Reached only when no installed locale served. The compiled locale is used only if localedef
    // exits with 0; otherwise active() stays false and the test skips.
    if (!folder_.path().empty() && std::system(("localedef -i de_DE -f UTF-8 '" +
                                                (folder_.path() / "de_DE.UTF-8").string() + "' >/dev/null 2>&1")
                                                   .c_str()) == 0) {
      ::setenv("LOCPATH", folder_.path().c_str(), 1);
      // LOCPATH has to be set before this call, as setlocale() looks there for the newly built
      // locale.
      if (use("de_DE.UTF-8")) return;
    }
  }
  // The body runs before the members are destroyed, so the process has left the built locale while
  // folder_ still exists.
  ~CommaLocale() {
    std::setlocale(LC_ALL, saved_.c_str());
    ::unsetenv("LOCPATH");
  }
  bool active() const { return active_; }

 private:
  // Succeeds only if the locale loads and really uses a comma; a name that loads with another
  // decimal point is undone like one that fails.
  bool use(const char* name) {
    // localeconv() describes the locale now in force, so it must be asked after setlocale() has
    // succeeded; the && keeps that order.
    active_ = std::setlocale(LC_ALL, name) != nullptr && std::strcmp(std::localeconv()->decimal_point, ",") == 0;
    if (!active_) std::setlocale(LC_ALL, saved_.c_str());
    return active_;
  }
  std::string saved_;
  testing::TemporaryFolder folder_;
  bool active_ = false;
};

TEST(PlistXmlReader, ReadsAndWritesRealsInTheCLocaleWhateverTheProcessLocale) {
  // Must stay in scope for the whole test, since its destructor restores the old locale.
  CommaLocale locale;
  if (!locale.active()) GTEST_SKIP() << "no comma-decimal locale could be installed";
  EXPECT_EQ(parse(document("<real>12.5</real>")), Value(12.5));
  // A locale-aware strtod would take this text as twelve and a half and stop at the point in the
  // text above, so the two checks together catch a conversion that follows the process locale.
  EXPECT_EQ(parse(document("<real>12,5</real>")), std::nullopt);
  EXPECT_NE(toXml(Value(12.5)).find("<real>12.5</real>"), std::string::npos);
}

// plistlib and this reader agree on every number text: both refuse it or both read the same number.
TEST(PlistXmlReader, ReadsNumberTextsAsPlistlibDoes) {
  SKIP_WITHOUT_PLISTLIB();
  const std::vector<std::pair<std::string, std::string>> texts = {
      {"integer", "0123"}, {"integer", "0x10"},  {"integer", "0XfF"},  {"integer", " 12 "},
      {"integer", "+5"},   {"integer", "-0"},    {"integer", "1_000"}, {"integer", "0x_1f"},
      {"integer", "abc"},  {"integer", ""},      {"integer", "12.5"},  {"integer", "-0x10"},
      {"integer", "1e3"},  {"integer", "0b1"},   {"integer", "1__0"},  {"integer", "18446744073709551615"},
      {"integer", "-9223372036854775809"},       {"integer", "123456789012345678901234567890"},
      {"integer", "0x10000000000000000"},        {"integer", "-0x8000000000000000000000000000000"},
      {"integer", "170141183460469231731687303715884105727"}, {"integer", "-170141183460469231731687303715884105729"},        {"real", "1.5"},      {"real", "1,5"},
      {"real", " -0.0 "},  {"real", "1e308"},    {"real", "2e308"},    {"real", "4.9e-324"},
      {"real", "1e-400"},  {"real", "iNfInItY"}, {"real", "-inf"},     {"real", "0x1p3"},
      {"real", "1_0.2_5"}, {"real", "1._5"},     {"real", "."},        {"real", "0.1"},
      {"real", "5"},       {"real", "+.5e-3"},   {"real", "1e+"},      {"real", "nan"},
  };
  // Each entry becomes a two-element array, which the script unpacks as tag and text.
  nlohmann::json input = nlohmann::json::array();
  for (const auto& [tag, text] : texts) input.push_back({tag, text});
  // The script reduces each result to a string: "i:" and decimal digits for an integer within
  // signed 128 bits, "r:" and the eight big-endian bytes in hex for a real, "nan", or "refused".
  // Integers beyond that range go through float(), which matches the reader's fallback to the
  // nearest real.
  const auto output = testing::runPython(R"(
import json, plistlib, struct, sys
def describe(v):
    if isinstance(v, int) and -2**127 <= v < 2**127: return "i:%d" % v
    v = float(v)
    return "nan" if v != v else "r:" + struct.pack(">d", v).hex()
out = []
for tag, text in json.load(sys.stdin):
    doc = "<plist version='1.0'><%s>%s</%s></plist>" % (tag, text, tag)
    try: out.append(describe(plistlib.loads(doc.encode())))
    except Exception: out.append("refused")
print(json.dumps(out))
)",
                                         input.dump());
  ASSERT_TRUE(output);
  const auto want = nlohmann::json::parse(*output);
  // Checked before the loop, which indexes both lists with the same i.
  ASSERT_EQ(want.size(), texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const auto& [tag, text] = texts[i];
    const auto value = parse(document("<" + tag + ">" + text + "</" + tag + ">"));
    // Stays as it is when parse() gives nothing, and also when the value is of a kind that is not
    // a number.
    std::string got = "refused";
    if (value && value->is<std::int64_t>()) {
      got = "i:" + std::to_string(*value->get<std::int64_t>());
    } else if (value && value->is<WideInteger>()) {
      // Uses the same "i:" prefix as 64-bit integers, because Python has one integer type:
      // 18446744073709551615 is wide here but must still compare equal.
      got = "i:" + text::formatInteger(value->get<WideInteger>()->value);
    } else if (value && value->is<double>()) {
      const double d = *value->get<double>();
      std::uint64_t bits;
      // Comparing bits instead of values keeps -0.0 apart from 0.0 and allows no rounding
      // difference. As an example, 1.5 becomes 3ff8000000000000 on both sides.
      std::memcpy(&bits, &d, sizeof bits);
      // Sixteen hex digits and the terminating null.
      char hex[17];
      std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(bits));
      // Not-a-number has many bit patterns, so both sides spell it by name.
      got = std::isnan(d) ? "nan" : "r:" + std::string(hex);
    }
    EXPECT_EQ(got, want[i].get<std::string>()) << "<" << tag << ">" << text << "</" << tag << ">";
  }
}

}  // namespace
}  // namespace foundation::plist
