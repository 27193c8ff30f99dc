// The binary reader ("bplist00"): a trailer at the end gives the offset table, the offset table gives
// each object, containers refer to objects by index. It reads what Python's plistlib reads when the
// meaning is plain: offsets and references of any width, objects and the table anywhere in the file,
// integers of any width (kept exactly within 128 bits). Every offset, count and reference is checked
// against the file before use; a reference back into a container being read (a cycle) is refused,
// shared references cannot expand the file beyond a fixed multiple of its size, and containers are
// read with a heap stack, so nesting costs no call stack.
#include <cstring>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include "platform/foundation/plist_readers.h"

namespace foundation::plist::detail {
namespace {

constexpr std::size_t kHeaderSize = 8;
constexpr std::size_t kTrailerSize = 32;
// What one value costs against the expansion budget, besides its bytes.
constexpr std::uint64_t kValueCost = 32;

// A container whose references are still being followed.
struct OpenContainer {
  std::size_t ref = 0;
  bool isDictionary = false;
  std::size_t entries = 0;
  std::size_t refsAt = 0;  // where its references start
  std::size_t next = 0;    // the entry read next
  Array array;
  Dictionary dictionary;
  std::optional<std::string> key;  // the current entry's key, read before its value
};

struct Failed {};
using Node = std::variant<Failed, Value, OpenContainer>;

class BinaryReader {
 public:
  explicit BinaryReader(std::string_view file) : file_(file) {}

  std::optional<Value> read() {
    if (file_.size() < kHeaderSize + kTrailerSize || file_.substr(0, kHeaderSize) != kBinaryMagic) {
      return std::nullopt;
    }
    const std::size_t trailer = file_.size() - kTrailerSize;
    offsetSize_ = byteAt(trailer + 6);
    refSize_ = byteAt(trailer + 7);
    const std::uint64_t count = bigEndian(trailer + 8, 8);
    const std::uint64_t top = bigEndian(trailer + 16, 8);
    const std::uint64_t table = bigEndian(trailer + 24, 8);
    if (offsetSize_ == 0 || refSize_ == 0 || count == 0 || top >= count) return std::nullopt;
    if (table > file_.size() || count > (file_.size() - table) / offsetSize_) return std::nullopt;
    tableStart_ = static_cast<std::size_t>(table);
    count_ = static_cast<std::size_t>(count);
    inProgress_.assign(count_, false);
    budget_ = 32 * static_cast<std::uint64_t>(file_.size()) + (1u << 20);
    return readTree(static_cast<std::size_t>(top));
  }

 private:
  std::uint8_t byteAt(std::size_t at) const { return static_cast<std::uint8_t>(file_[at]); }

  std::uint64_t bigEndian(std::size_t at, std::size_t size) const {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < size; ++i) v = v << 8 | byteAt(at + i);
    return v;
  }

  // An unsigned number of any width; none when it does not fit 64 bits.
  std::optional<std::uint64_t> wideUnsigned(std::size_t at, std::size_t size) const {
    for (; size > 8; ++at, --size) {
      if (byteAt(at) != 0) return std::nullopt;
    }
    return bigEndian(at, size);
  }

  // Whether [at, at + size) lies in the file.
  bool fits(std::size_t at, std::uint64_t size) const { return at <= file_.size() && size <= file_.size() - at; }

  bool spend(std::uint64_t cost) {
    if (cost > budget_) return false;
    budget_ -= cost;
    return true;
  }

  std::optional<Value> readTree(std::size_t topRef) {
    Node root = node(topRef);
    if (auto* v = std::get_if<Value>(&root)) return std::move(*v);
    if (!std::holds_alternative<OpenContainer>(root)) return std::nullopt;
    std::vector<OpenContainer> open;
    open.push_back(std::move(std::get<OpenContainer>(root)));
    while (!open.empty()) {
      OpenContainer& c = open.back();
      if (c.next == c.entries) {
        inProgress_[c.ref] = false;
        Value done = c.isDictionary ? Value(std::move(c.dictionary)) : Value(std::move(c.array));
        open.pop_back();
        if (open.empty()) return done;
        attach(open.back(), std::move(done));
        continue;
      }
      if (c.isDictionary && !c.key) {
        const auto keyRef = reference(c.refsAt + c.next * refSize_);
        if (!keyRef) return std::nullopt;
        Node key = node(*keyRef);
        auto* keyValue = std::get_if<Value>(&key);
        if (!keyValue || !keyValue->is<std::string>()) return std::nullopt;  // keys are text
        c.key = std::move(*keyValue->get<std::string>());
        continue;
      }
      const std::size_t slot = c.isDictionary ? c.entries + c.next : c.next;
      const auto childRef = reference(c.refsAt + slot * refSize_);
      if (!childRef) return std::nullopt;
      Node child = node(*childRef);
      if (auto* v = std::get_if<Value>(&child)) {
        attach(c, std::move(*v));
      } else if (auto* inner = std::get_if<OpenContainer>(&child)) {
        if (open.size() >= static_cast<std::size_t>(kMaxDepth)) return std::nullopt;
        open.push_back(std::move(*inner));
      } else {
        return std::nullopt;
      }
    }
    return std::nullopt;
  }

  static void attach(OpenContainer& c, Value v) {
    if (c.isDictionary) {
      c.dictionary.insert_or_assign(std::move(*c.key), std::move(v));  // last wins
      c.key.reset();
    } else {
      c.array.push_back(std::move(v));
    }
    ++c.next;
  }

  // A scalar's value, or a container opened for reading (marked in progress).
  Node node(std::size_t ref) {
    const auto offset = wideUnsigned(tableStart_ + ref * offsetSize_, offsetSize_);
    if (!offset || *offset >= file_.size()) return Failed{};
    if (!spend(kValueCost)) return Failed{};
    std::size_t at = static_cast<std::size_t>(*offset);
    const std::uint8_t marker = byteAt(at++);
    const std::uint8_t low = marker & 0x0F;
    auto some = [](std::optional<Value> v) -> Node {
      if (!v) return Failed{};
      return std::move(*v);
    };
    switch (marker >> 4) {
      case 0x0:
        if (marker == 0x08 || marker == 0x09) return Value(marker == 0x09);
        if (marker == 0x0F) return Value(Data{});  // plistlib reads a fill byte as empty data
        return Failed{};  // null has no value here
      case 0x1:
        return some(integer(at, low));
      case 0x2: {
        if (low != 2 && low != 3) return Failed{};
        const auto d = real(at, std::size_t{1} << low);
        if (!d) return Failed{};
        return Value(*d);
      }
      case 0x3: {
        if (low != 3) return Failed{};
        const auto d = real(at, 8);
        if (!d) return Failed{};
        return Value(Date{*d});
      }
      case 0x4: {
        const auto n = length(at, low);
        if (!n || !fits(at, *n) || !spend(*n)) return Failed{};
        const auto* p = reinterpret_cast<const std::uint8_t*>(file_.data() + at);
        return Value(Data{std::vector<std::uint8_t>(p, p + *n)});
      }
      case 0x5: {
        const auto n = length(at, low);
        if (!n || !fits(at, *n) || !spend(*n)) return Failed{};
        std::string s(file_.substr(at, static_cast<std::size_t>(*n)));
        for (char c : s) {
          if (static_cast<unsigned char>(c) > 0x7F) return Failed{};  // "ASCII" strings are ASCII
        }
        return Value(std::move(s));
      }
      case 0x6: {
        const auto n = length(at, low);
        if (!n || *n > file_.size() / 2 || !fits(at, *n * 2) || !spend(*n * 3)) return Failed{};
        auto s = utf16(at, static_cast<std::size_t>(*n));
        if (!s) return Failed{};
        return Value(std::move(*s));
      }
      case 0xA:
      case 0xD: {
        const bool isDictionary = marker >> 4 == 0xD;
        if (inProgress_[ref]) return Failed{};  // a cycle
        const auto n = length(at, low);
        if (!n || *n > file_.size() || !fits(at, *n * refSize_ * (isDictionary ? 2 : 1))) return Failed{};
        inProgress_[ref] = true;
        OpenContainer c;
        c.ref = ref;
        c.isDictionary = isDictionary;
        c.entries = static_cast<std::size_t>(*n);
        c.refsAt = at;
        return c;
      }
      default:
        return Failed{};  // UIDs, sets and unassigned markers
    }
  }

  // 2^low bytes, big-endian: unsigned below eight bytes, two's complement from eight on (as plistlib
  // reads them). Beyond 128 bits the nearest real, so the file stays readable.
  std::optional<Value> integer(std::size_t at, std::uint8_t low) {
    const std::size_t size = std::size_t{1} << low;
    if (!fits(at, size) || !spend(size)) return std::nullopt;
    if (size < 8) return Value(static_cast<std::int64_t>(bigEndian(at, size)));
    const bool negative = byteAt(at) >> 7;
    const std::uint8_t fill = negative ? 0xFF : 0x00;
    std::size_t significant = size;
    std::size_t start = at;
    while (significant > 16 && byteAt(start) == fill) {
      ++start;
      --significant;
    }
    if (significant <= 16 && (significant == size || (byteAt(start) >> 7) == (negative ? 1u : 0u))) {
      __extension__ typedef unsigned __int128 Bits;
      Bits bits = negative ? ~Bits{0} : 0;
      for (std::size_t i = 0; i < significant; ++i) bits = bits << 8 | byteAt(start + i);
      return Value::integer(static_cast<Int128>(bits));
    }
    double magnitude = 0;
    unsigned carry = 1;
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = size; i-- > 0;) {  // negate two's complement from the low end
      unsigned b = byteAt(at + i);
      if (negative) {
        b = (~b & 0xFF) + carry;
        carry = b >> 8;
        b &= 0xFF;
      }
      bytes[i] = static_cast<std::uint8_t>(b);
    }
    for (std::uint8_t b : bytes) magnitude = magnitude * 256 + b;
    return Value(negative ? -magnitude : magnitude);
  }

  std::optional<double> real(std::size_t at, std::size_t size) {
    if (!fits(at, size)) return std::nullopt;
    const std::uint64_t bits = bigEndian(at, size);
    if (size == 4) {
      const auto b = static_cast<std::uint32_t>(bits);
      float f;
      std::memcpy(&f, &b, sizeof f);
      return static_cast<double>(f);
    }
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
  }

  // The count of a string, data or container: the marker's low nibble, or when that is 0xF a number
  // of 1, 2, 4 or 8 bytes after one more marker byte (whose low two bits give the width, as plistlib
  // reads it). Moves `at` past it.
  std::optional<std::uint64_t> length(std::size_t& at, std::uint8_t low) {
    if (low != 0x0F) return low;
    if (!fits(at, 1)) return std::nullopt;
    const std::size_t size = std::size_t{1} << (byteAt(at++) & 0x3);
    if (!fits(at, size)) return std::nullopt;
    const std::uint64_t n = bigEndian(at, size);
    at += size;
    return n;
  }

  std::optional<std::string> utf16(std::size_t at, std::size_t units) {
    std::string out;
    out.reserve(units * 3);
    for (std::size_t i = 0; i < units; ++i) {
      std::uint32_t c = static_cast<std::uint32_t>(bigEndian(at + 2 * i, 2));
      if (c >= 0xD800 && c <= 0xDBFF) {
        if (i + 1 >= units) return std::nullopt;
        const auto low = static_cast<std::uint32_t>(bigEndian(at + 2 * (i + 1), 2));
        if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      } else if (c >= 0xDC00 && c <= 0xDFFF) {
        return std::nullopt;  // a lone low surrogate
      }
      if (c < 0x80) {
        out.push_back(static_cast<char>(c));
      } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | c >> 6));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
      } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | c >> 12));
        out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
      } else {
        out.push_back(static_cast<char>(0xF0 | c >> 18));
        out.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
      }
    }
    return out;
  }

  std::optional<std::size_t> reference(std::size_t at) const {
    const auto ref = wideUnsigned(at, refSize_);
    if (!ref || *ref >= count_) return std::nullopt;
    return static_cast<std::size_t>(*ref);
  }

  std::string_view file_;
  std::size_t offsetSize_ = 0;
  std::size_t refSize_ = 0;
  std::size_t count_ = 0;
  std::size_t tableStart_ = 0;
  std::vector<bool> inProgress_;
  std::uint64_t budget_ = 0;
};

}  // namespace

std::optional<Value> parseBinary(std::string_view document) { return BinaryReader(document).read(); }

}  // namespace foundation::plist::detail
