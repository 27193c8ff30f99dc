/*
 * Feeds binary property lists to parse and compares the outcome with an expected Value, or with
 * nullopt where the input must be refused. The input comes from plistlib run through Python, from
 * bplist, which puts hand-encoded objects between a header and an offset table with trailer, and
 * from chainOfArrays, whose wider offsets leave room for long nesting. Objects refer to one
 * another by their position in the list, so reordering the objects of a case changes what its
 * references mean.
 */
#include <cstdint>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/foundation/plist.h"
#include "testing/plist_test_support.h"

namespace foundation::plist {
namespace {

// Takes ints because a braced 0xFF would be a narrowing error for a signed char; the cast keeps
// the low eight bits, so 0xFF becomes the byte FF.
std::string bytes(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s.push_back(static_cast<char>(b));
  return s;
}

// Writes the low `size` bytes of `v`, highest first: 0x0102 in 2 bytes gives 01 02. Higher bits
// are dropped without notice, so a value must fit its field; `size` may be 8 at most, or the shift
// reaches the width of `v`.
void appendBigEndian(std::string& s, std::uint64_t v, int size) {
  for (int i = size - 1; i >= 0; --i) s.push_back(static_cast<char>(v >> (8 * i)));
}

// A hand-made binary property list: the objects' encoded bytes in order, two-byte offsets, references
// of `refSize` bytes, object `top` as root.
std::string bplist(const std::vector<std::string>& objects, std::uint64_t top = 0, int refSize = 1) {
  std::string out = "bplist00";
  std::vector<std::size_t> offsets;
  for (const std::string& o : objects) {
    offsets.push_back(out.size());
    out += o;
  }
  const std::size_t table = out.size();
  for (std::size_t offset : offsets) appendBigEndian(out, offset, 2);
  // The trailer takes 32 bytes: these six, the two sizes, then three 8-byte numbers. With one
  // 1-byte object the table starts at 9 and the whole file is 8 + 1 + 2 + 32 = 43 bytes.
  out += std::string(6, '\0');
  out.push_back(2);
  // This declares the width and converts nothing: the objects passed in must already hold
  // references that wide.
  out.push_back(static_cast<char>(refSize));
  appendBigEndian(out, objects.size(), 8);
  appendBigEndian(out, top, 8);
  appendBigEndian(out, table, 8);
  return out;
}

TEST(PlistBinaryReader, ReadsEveryTypeAsPlistlibWritesIt) {
  SKIP_WITHOUT_PLISTLIB();
  const auto file = testing::runPython(R"(
import datetime, plistlib, sys
v = {
    "false": False, "true": True, "small": 7, "byte": 255, "short": 65535, "int": 2**31, "negative": -1,
    "min": -2**63, "max": 2**63 - 1, "unsigned": 2**64 - 1, "real": 0.1, "tiny": 5e-324,
    "date": datetime.datetime(2020, 2, 29, 23, 59, 59), "past": datetime.datetime(1970, 1, 1),
    "data": b"\x00\x01\xff" * 10, "noData": b"", "ascii": "Hello", "unicode": "\u00dcn\u00efc\u00f8d\u00e9 \u263a \U0001F600",
    "long": "x" * 100, "noText": "", "array": [1, "two", [3.5, {}], []],
    "dict": {"nested": {"deep": True}}, "shared": ["same", "same"],
}
sys.stdout.buffer.write(plistlib.dumps(v, fmt=plistlib.FMT_BINARY, sort_keys=False))
)");
  ASSERT_TRUE(file);
  ASSERT_EQ(file->substr(0, 8), "bplist00");
  // Dates count seconds from the start of 2001, so the start of 1970 is -978307200.
  const Value want(Dictionary{
      {"false", false},
      {"true", true},
      {"small", 7},
      {"byte", 255},
      {"short", 65535},
      {"int", std::int64_t{1} << 31},
      {"negative", -1},
      {"min", std::numeric_limits<std::int64_t>::min()},
      {"max", std::numeric_limits<std::int64_t>::max()},
      {"unsigned", Value::integer(Int128{UINT64_MAX})},  // beyond the signed range, still an integer
      {"real", 0.1},
      {"tiny", 5e-324},
      {"date", Date{604713599}},
      {"past", Date{-978307200}},
      {"data", Data{std::vector<std::uint8_t>{0, 1, 0xff, 0, 1, 0xff, 0, 1, 0xff, 0, 1, 0xff, 0, 1, 0xff,
                                              0, 1, 0xff, 0, 1, 0xff, 0, 1, 0xff, 0, 1, 0xff, 0, 1, 0xff}}},
      {"noData", Data{}},
      {"ascii", "Hello"},
      {"unicode", "\xC3\x9Cn\xC3\xAF" "c\xC3\xB8" "d\xC3\xA9 \xE2\x98\xBA \xF0\x9F\x98\x80"},
      {"long", std::string(100, 'x')},
      {"noText", ""},
      {"array", Array{1, "two", Array{3.5, Dictionary{}}, Array{}}},
      {"dict", Dictionary{{"nested", Dictionary{{"deep", true}}}}},
      {"shared", Array{"same", "same"}},
  });
  EXPECT_EQ(parse(*file), want);
  // Every truncation plistlib refuses is refused (and read without touching a byte outside the file);
  // one it reads anyway (its trailer happens to point at a whole object) reads the same here.
  const auto readable = testing::runPython(R"(
import json, plistlib, sys
data = sys.stdin.buffer.read()
out = {}
for n in range(len(data)):
    try: out[n] = plistlib.loads(data[:n])
    except Exception: pass
print(json.dumps({str(n): v for n, v in out.items()}))
)",
                                           *file);
  ASSERT_TRUE(readable);
  const auto accepted = nlohmann::json::parse(*readable);
  // Goes from the empty input to one byte short of the whole file; lengths are looked up as text
  // because JSON object keys are strings.
  for (std::size_t n = 0; n < file->size(); ++n) {
    const auto got = parse(std::string_view(*file).substr(0, n));
    if (!accepted.contains(std::to_string(n))) {
      EXPECT_EQ(got, std::nullopt) << "truncated to " << n << " bytes";
    } else {
      ASSERT_TRUE(got && got->is<std::string>()) << "truncated to " << n << " bytes";
      EXPECT_EQ(*got->get<std::string>(), accepted[std::to_string(n)].get<std::string>());
    }
  }
}

// A marker's high half is the type; for numbers the low half is a power of two, so 0x22 is a real
// of 2^2 = 4 bytes and 0x14 an integer of 16. For text and containers it is the length, and F
// means an integer object with the length follows: 5F 10 02 starts a 2-character string.
// Dictionaries list key references before value references: D2 1 1 2 3 pairs object 1 with 2, then
// with 3.
TEST(PlistBinaryReader, ReadsHandMadeEncodings) {
  // The wide integers are two's complement: eight FF bytes and eight zero bytes make -2^64. A
  // 32-byte one stays an integer while its value fits 128 bits; 1 followed by 31 zero bytes is
  // 2^248 and is expected as a real.
  const struct {
    const char* what;
    std::string file;
    Value want;
  } cases[] = {
      {"4-byte real", bplist({bytes({0x22, 0x3F, 0xC0, 0x00, 0x00})}), Value(1.5)},
      {"16-byte integer in range", bplist({bytes({0x14, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                  0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE})}),
       Value(-2)},
      {"16-byte integer below 64 bits", bplist({bytes({0x14, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00,
                                                      0, 0, 0, 0, 0, 0, 0})}),
       Value::integer(-(Int128{1} << 64))},
      {"16-byte integer, highest", bplist({bytes({0x14, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                  0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})}),
       Value::integer(~(Int128{1} << 127))},
      {"32-byte integer within 128 bits", bplist({bytes({0x15}) + std::string(31, '\xFF') + "\xFE"}), Value(-2)},
      {"32-byte integer beyond 128 bits", bplist({bytes({0x15, 1}) + std::string(31, '\0')}), Value(0x1p248)},
      {"fill byte, read as empty data", bplist({bytes({0x0F})}), Value(Data{})},
      {"length after a marker plistlib does not check", bplist({bytes({0x5F, 0x00, 0x02, 'h', 'i'})}), Value("hi")},
      {"extended length", bplist({bytes({0x5F, 0x10, 0x02, 'h', 'i'})}), Value("hi")},
      {"surrogate pair", bplist({bytes({0x62, 0xD8, 0x3D, 0xDE, 0x00})}), Value("\xF0\x9F\x98\x80")},
      {"duplicate key, last wins",
       bplist({bytes({0xD2, 1, 1, 2, 3}), bytes({0x51, 'k'}), bytes({0x10, 1}), bytes({0x10, 2})}),
       Value(Dictionary{{"k", 2}})},
      {"shared reference", bplist({bytes({0xA3, 1, 1, 1}), bytes({0x09})}), Value(Array{true, true, true})},
      {"root not first", bplist({bytes({0x09}), bytes({0xA1, 0})}, 1), Value(Array{true})},
  };
  for (const auto& c : cases) EXPECT_EQ(parse(c.file), c.want) << c.what;
}

TEST(PlistBinaryReader, RefusesMalformedFiles) {
  std::string badTrailer = bplist({bytes({0x09})});
  // The trailer begins 32 bytes before the end, so its seventh byte, the offset size, is at size -
  // 26.
  badTrailer[badTrailer.size() - 26] = 0;  // offset size 0
  std::string hugeCount = bplist({bytes({0x09})});
  // Replaces the top byte of the big-endian count, turning 1 into 0x7F00000000000001.
  hugeCount[hugeCount.size() - 24] = 0x7F;  // object count far beyond the file
  // Cycles must be refused while sharing stays allowed: ReadsHandMadeEncodings accepts an array
  // that refers to one object three times. Of the lengths past the file, 0x60 merely runs beyond
  // the end, while the array's count of 2^63 - 1 can overflow a check that adds or multiplies
  // before comparing.
  const struct {
    const char* what;
    std::string file;
  } cases[] = {
      {"array holding itself", bplist({bytes({0xA1, 0})})},
      {"two arrays holding each other", bplist({bytes({0xA1, 1}), bytes({0xA1, 0})})},
      {"dictionary holding itself", bplist({bytes({0xD1, 1, 0}), bytes({0x51, 'k'})})},
      {"null", bplist({bytes({0x00})})},
      {"uid", bplist({bytes({0x80, 1})})},
      {"set", bplist({bytes({0xC1, 1}), bytes({0x09})})},
      {"1-byte real", bplist({bytes({0x20, 0})})},
      {"reference out of range", bplist({bytes({0xA1, 5})})},
      {"top out of range", bplist({bytes({0x09})}, 1)},
      {"lone surrogate", bplist({bytes({0x61, 0xD8, 0x3D})})},
      {"reversed surrogates", bplist({bytes({0x62, 0xDE, 0x00, 0xD8, 0x3D})})},
      {"non-ASCII in ASCII string", bplist({bytes({0x51, 0xE9})})},
      {"non-text key", bplist({bytes({0xD1, 1, 1}), bytes({0x10, 1})})},
      {"length past the file", bplist({bytes({0x5F, 0x13, 0xFF, 0xFF, 'h'})})},
      {"string past the file", bplist({bytes({0x5F, 0x10, 0x60, 'h', 'i'})})},
      {"array past the file", bplist({bytes({0xAF, 0x13, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})})},
      {"offset size 0", badTrailer},
      {"object count beyond the file", hugeCount},
      {"other version", "bplist01" + bplist({bytes({0x09})}).substr(8)},
  };
  for (const auto& c : cases) EXPECT_EQ(parse(c.file), std::nullopt) << c.what;
}

// `depth` arrays, each holding the next, the last holding true; three-byte offsets and references.
std::string chainOfArrays(int depth) {
  std::string out = "bplist00";
  std::vector<std::size_t> offsets;
  // Runs once more than `depth`: chainOfArrays(2) writes arrays 0 and 1, then true as object 2.
  for (int i = 0; i <= depth; ++i) {
    offsets.push_back(out.size());
    if (i == depth) {
      out.push_back(0x09);
    } else {
      out.push_back(static_cast<char>(0xA1));
      // An array takes 4 bytes here, so object i starts at 8 + 4i; from object 16382 on that is
      // 65536 or more, beyond two-byte offsets.
      appendBigEndian(out, static_cast<std::uint64_t>(i + 1), 3);
    }
  }
  const std::size_t table = out.size();
  for (std::size_t offset : offsets) appendBigEndian(out, offset, 3);
  out += std::string(6, '\0');
  out.push_back(3);
  out.push_back(3);
  appendBigEndian(out, offsets.size(), 8);
  appendBigEndian(out, 0, 8);
  appendBigEndian(out, table, 8);
  return out;
}

TEST(PlistBinaryReader, BoundsNestingAndExpansion) {
  // The pair pins the limit from both sides: kMaxDepth arrays around a scalar pass, one more is
  // refused.
  EXPECT_TRUE(parse(chainOfArrays(kMaxDepth)));
  EXPECT_EQ(parse(chainOfArrays(kMaxDepth + 1)), std::nullopt);

  // Each array holds the next one twice: 60 small objects would expand to 2^60 values.
  std::vector<std::string> objects;
  // References point forward, up to object 60, so there is no cycle to detect and the numbers fit
  // one byte.
  for (int i = 0; i < 60; ++i) objects.push_back(bytes({0xA2, i + 1, i + 1}));
  objects.push_back(bytes({0x09}));
  EXPECT_EQ(parse(bplist(objects)), std::nullopt);
}

}  // namespace
}  // namespace foundation::plist
