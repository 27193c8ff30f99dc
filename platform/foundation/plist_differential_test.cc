// Python's plistlib as the reference: dictionaries of edge values go through our writer into plistlib
// and back out of plistlib's XML and binary writers into our readers, and every value must be the same
// on both sides (compared through a description that tells -0.0 from 0.0 and keeps not-a-number).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/foundation/plist.h"
#include "platform/foundation/plist_text.h"
#include "testing/plist_test_support.h"

namespace foundation::plist {
namespace {

using nlohmann::json;

// Two lowercase digits a byte, as Python's bytes.hex() writes them, so both sides compare as text;
// the buffer's third char holds the terminator.
std::string hex(const std::uint8_t* p, std::size_t n) {
  std::string out;
  char buf[3];
  for (std::size_t i = 0; i < n; ++i) {
    std::snprintf(buf, sizeof buf, "%02x", p[i]);
    out += buf;
  }
  return out;
}

// Not-a-number becomes one word because its sign and payload need not survive a trip through text.
// Other reals keep their exact bits: 1.0 gives 3ff0000000000000 and -0.0 gives 8000000000000000.
std::string realBits(double d) {
  if (std::isnan(d)) return "nan";
  std::uint8_t b[8];
  std::uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  // Shifting the number, rather than copying its memory, puts the highest byte first whatever the
  // machine's byte order, as struct.pack(">d") does.
  for (int i = 0; i < 8; ++i) b[i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
  return hex(b, 8);
}

// The twin of describe in kDescribe: tags and text forms must change in both together. Integers
// travel as decimal text, since a JSON number beyond 64 bits would be read as a double, and
// std::int64_t and WideInteger share the tag "i" because Python has one integer type.
json describe(const Value& v) {
  if (const auto* b = v.get<bool>()) return {{"b", *b}};
  if (const auto* i = v.get<std::int64_t>()) return {{"i", std::to_string(*i)}};
  if (const auto* w = v.get<WideInteger>()) return {{"i", text::formatInteger(w->value)}};
  if (const auto* d = v.get<double>()) return {{"r", realBits(*d)}};
  if (const auto* s = v.get<std::string>()) return {{"s", *s}};
  if (const auto* d = v.get<Date>()) return {{"d", std::to_string(static_cast<long long>(std::floor(d->seconds)))}};
  if (const auto* d = v.get<Data>()) return {{"x", hex(d->bytes.data(), d->bytes.size())}};
  if (const auto* a = v.get<Array>()) {
    json out = json::array();
    for (const auto& item : *a) out.push_back(describe(item));
    return {{"a", out}};
  }
  json out = json::object();
  // Dereferenced without a check: what reaches this line has to be a Dictionary, so a new Value
  // type needs its own branch above.
  for (const auto& [k, item] : *v.get<Dictionary>()) out[k] = describe(item);
  return {{"k", out}};
}

// bool is asked before int because Python's bool is a subclass of int. The files are written from
// what plistlib has just read and go back as hex, because JSON cannot carry raw bytes; None marks
// a format it could not write.
constexpr const char* kDescribe = R"(
import binascii, datetime, json, math, plistlib, struct, sys
def describe(v):
    if isinstance(v, bool): return {"b": v}
    if isinstance(v, int): return {"i": str(v)}
    if isinstance(v, float): return {"r": "nan" if math.isnan(v) else struct.pack(">d", v).hex()}
    if isinstance(v, str): return {"s": v}
    if isinstance(v, datetime.datetime):
        return {"d": str(math.floor((v - datetime.datetime(2001, 1, 1)).total_seconds()))}
    if isinstance(v, bytes): return {"x": v.hex()}
    if isinstance(v, list): return {"a": [describe(x) for x in v]}
    return {"k": {k: describe(x) for k, x in v.items()}}
out = []
for doc in json.load(sys.stdin):
    v = plistlib.loads(doc.encode())
    entry = {"read": describe(v)}
    for name, fmt in (("xml", plistlib.FMT_XML), ("binary", plistlib.FMT_BINARY)):
        try: entry[name] = plistlib.dumps(v, fmt=fmt).hex()
        except OverflowError: entry[name] = None  # plistlib writes integers up to 2**64 - 1 only
    out.append(entry)
print(json.dumps(out))
)";

// Edge values of the kinds the preferences file holds, and of what other writers may leave in it.
// No 0.0 beside -0.0: plistlib's binary writer stores equal reals once, and -0.0 == 0.0 in Python.
std::vector<Value> edgeScalars() {
  const double inf = std::numeric_limits<double>::infinity();
  // Integers sit on both sides of width limits: 2^63 is the first beyond signed 64 bits. The last
  // Date is 9999-12-31 23:59:59, in the final year Python's datetime can hold.
  return {
      true, false, 0, 1, -1, 255, 256, 65535, 65536, std::int64_t{1} << 32, -(std::int64_t{1} << 31) - 1,
      std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(),
      Value::integer(Int128{1} << 63), Value::integer(Int128{UINT64_MAX}),
      0.1, -0.0, 12.9, 1e308, -1e308, 5e-324, inf, -inf, std::nan(""),
      "", "<>&", "a\"b'c", "]]>", "\xF0\x9D\x84\x9E \xF0\x9F\x98\x80", "\xC3\x9Cn\xC3\xAF", " spaced ", "line\nbreak\ttab",
      "10:00", "20:00",
      Date{0}, Date{-978307200}, Date{252423993599}, Data{}, Data{{0, 0xFF, 0x7F}}, Data{std::vector<std::uint8_t>(100, 0xAB)},
      Array{}, Dictionary{},
  };
}

const char* kKeys[] = {"lumirollEnabled", "blurStrengthLumiroll", "moments", "albumNameLockscreenLumiroll",
                       "tempovueTime", "", "<>&", "\xF0\x9F\x98\x80", "key with spaces", "unknownKeyOfAnotherWriter"};

Value randomValue(std::mt19937& random, int depth) {
  const auto scalars = edgeScalars();
  // Below depth 3, four picks past the scalars stand for containers: with 42 scalars, 42 and 44
  // give an array, 43 and 45 a dictionary. At depth 3 just the scalars are left, which ends the
  // recursion.
  const int pick = static_cast<int>(random() % (scalars.size() + (depth < 3 ? 4 : 0)));
  if (pick < static_cast<int>(scalars.size())) return scalars[static_cast<std::size_t>(pick)];
  const std::size_t n = random() % 5;
  if (pick % 2 == 0) {
    Array a;
    for (std::size_t i = 0; i < n; ++i) a.push_back(randomValue(random, depth + 1));
    return a;
  }
  Dictionary d;
  for (std::size_t i = 0; i < n; ++i) d.insert_or_assign(kKeys[random() % std::size(kKeys)], randomValue(random, depth + 1));
  return d;
}

std::string unhex(const std::string& h) {
  std::string out;
  // Takes digits in pairs, so "00ff" gives 2 bytes; an odd last digit would be left out.
  for (std::size_t i = 0; i + 1 < h.size(); i += 2) out.push_back(static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16)));
  return out;
}

TEST(PlistDifferential, EveryValueIsTheSameForPlistlibAndUs) {
  SKIP_WITHOUT_PLISTLIB();
  // The fixed seed lets a failing document number mean the same document on the next run.
  std::mt19937 random(20260105);
  std::vector<Value> dictionaries;
  Dictionary all;  // every edge value once, under its own key
  const auto scalars = edgeScalars();
  for (std::size_t i = 0; i < scalars.size(); ++i) all["edge" + std::to_string(i)] = scalars[i];
  // Has to stay document 0, with the 128-bit integers as document 1: the check for a null result
  // below expects that index.
  dictionaries.emplace_back(std::move(all));
  // Within 128 bits but beyond what plistlib writes: read both ways, written back only by us.
  dictionaries.emplace_back(Dictionary{{"wide", Value::integer(-(Int128{1} << 126) * 2)},
                                       {"wider", Value::integer(~(Int128{1} << 127))}});
  for (int n = 0; n < 200; ++n) {
    Dictionary d;
    const std::size_t keys = 1 + random() % 8;
    for (std::size_t i = 0; i < keys; ++i) d.insert_or_assign(kKeys[random() % std::size(kKeys)], randomValue(random, 0));
    dictionaries.emplace_back(std::move(d));
  }
  json documents = json::array();
  for (const Value& d : dictionaries) documents.push_back(toXml(d));
  // One Python run handles all 1 + 1 + 200 = 202 documents.
  const auto output = testing::runPython(kDescribe, documents.dump());
  ASSERT_TRUE(output);
  const json results = json::parse(*output);
  // Guards the indexing below: reading a const json array past its end is undefined.
  ASSERT_EQ(results.size(), dictionaries.size());
  for (std::size_t i = 0; i < dictionaries.size(); ++i) {
    const json want = describe(dictionaries[i]);
    EXPECT_EQ(results[i]["read"], want) << "plistlib reading our XML, document " << i << ":\n" << toXml(dictionaries[i]);
    for (const char* format : {"xml", "binary"}) {
      if (results[i][format].is_null()) {
        EXPECT_EQ(i, 1u) << "plistlib could not write document " << i;
        continue;
      }
      const auto ours = parse(unhex(results[i][format].get<std::string>()));
      ASSERT_TRUE(ours) << "our reader refused plistlib's " << format << " of document " << i;
      EXPECT_EQ(describe(*ours), want) << "our reader on plistlib's " << format << ", document " << i;
    }
  }
}

}  // namespace
}  // namespace foundation::plist
