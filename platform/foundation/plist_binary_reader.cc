// The binary reader ("bplist00"): a trailer at the end gives the offset table, the offset table gives
// each object, containers refer to objects by index. Every offset, count and reference is checked
// against the file before use; a reference back into a container being read (a cycle) is refused, and
// shared references cannot expand the file beyond a fixed multiple of its size.
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/foundation/plist_readers.h"

namespace foundation::plist::detail {
namespace {

constexpr std::size_t kHeaderSize = 8;
constexpr std::size_t kTrailerSize = 32;
// What one value costs against the expansion budget, besides its bytes.
constexpr std::uint64_t kValueCost = 32;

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
    if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8) return std::nullopt;
    if (table < kHeaderSize || table > trailer || count == 0 || top >= count) return std::nullopt;
    if (count > (trailer - table) / offsetSize_) return std::nullopt;
    objectsEnd_ = static_cast<std::size_t>(table);
    tableStart_ = static_cast<std::size_t>(table);
    count_ = static_cast<std::size_t>(count);
    inProgress_.assign(count_, false);
    budget_ = 32 * static_cast<std::uint64_t>(file_.size()) + (1u << 20);
    return object(static_cast<std::size_t>(top), 0);
  }

 private:
  std::uint8_t byteAt(std::size_t at) const { return static_cast<std::uint8_t>(file_[at]); }

  std::uint64_t bigEndian(std::size_t at, std::size_t size) const {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < size; ++i) v = v << 8 | byteAt(at + i);
    return v;
  }

  // Whether [at, at + size) lies among the objects.
  bool fits(std::size_t at, std::uint64_t size) const { return at <= objectsEnd_ && size <= objectsEnd_ - at; }

  bool spend(std::uint64_t cost) {
    if (cost > budget_) return false;
    budget_ -= cost;
    return true;
  }

  std::optional<Value> object(std::size_t ref, int depth) {
    const std::uint64_t offset = bigEndian(tableStart_ + ref * offsetSize_, offsetSize_);
    if (offset < kHeaderSize || offset >= objectsEnd_) return std::nullopt;
    if (!spend(kValueCost)) return std::nullopt;
    std::size_t at = static_cast<std::size_t>(offset);
    const std::uint8_t marker = byteAt(at++);
    const std::uint8_t low = marker & 0x0F;
    switch (marker >> 4) {
      case 0x0:
        if (marker == 0x08 || marker == 0x09) return Value(marker == 0x09);
        return std::nullopt;  // null and fill have no value here
      case 0x1:
        return integer(at, low);
      case 0x2: {
        if (low != 2 && low != 3) return std::nullopt;
        const auto d = real(at, std::size_t{1} << low);
        if (!d) return std::nullopt;
        return Value(*d);
      }
      case 0x3: {
        if (low != 3) return std::nullopt;
        const auto d = real(at, 8);
        if (!d) return std::nullopt;
        return Value(Date{*d});
      }
      case 0x4: {
        const auto n = length(at, low);
        if (!n || !fits(at, *n) || !spend(*n)) return std::nullopt;
        const auto* p = reinterpret_cast<const std::uint8_t*>(file_.data() + at);
        return Value(Data{std::vector<std::uint8_t>(p, p + *n)});
      }
      case 0x5: {
        const auto n = length(at, low);
        if (!n || !fits(at, *n) || !spend(*n)) return std::nullopt;
        std::string s(file_.substr(at, static_cast<std::size_t>(*n)));
        for (char c : s) {
          if (static_cast<unsigned char>(c) > 0x7F) return std::nullopt;  // "ASCII" strings are ASCII
        }
        return Value(std::move(s));
      }
      case 0x6: {
        const auto n = length(at, low);
        if (!n || *n > objectsEnd_ / 2 || !fits(at, *n * 2) || !spend(*n * 3)) return std::nullopt;
        auto s = utf16(at, static_cast<std::size_t>(*n));
        if (!s) return std::nullopt;
        return Value(std::move(*s));
      }
      case 0xA:
      case 0xD:
        return container(ref, at, marker >> 4 == 0xD, low, depth + 1);
      default:
        return std::nullopt;  // UIDs, sets and unassigned markers
    }
  }

  std::optional<Value> integer(std::size_t at, std::uint8_t low) {
    if (low > 4) return std::nullopt;
    const std::size_t size = std::size_t{1} << low;
    if (!fits(at, size)) return std::nullopt;
    if (size <= 4) return Value(static_cast<std::int64_t>(bigEndian(at, size)));  // unsigned
    if (size == 8) return Value(static_cast<std::int64_t>(bigEndian(at, 8)));     // signed
    // Sixteen bytes, signed: writers use them for unsigned 64-bit values beyond the signed range.
    const std::uint64_t high = bigEndian(at, 8);
    const std::uint64_t lowPart = bigEndian(at + 8, 8);
    const bool negative = high >> 63;
    const std::uint64_t signFill = negative ? ~std::uint64_t{0} : 0;
    if (high == signFill && (lowPart >> 63) == (negative ? 1u : 0u)) return Value(static_cast<std::int64_t>(lowPart));
    // Beyond 64 bits: the nearest real, so the file stays readable.
    if (!negative) return Value(static_cast<double>(high) * 18446744073709551616.0 + static_cast<double>(lowPart));
    const std::uint64_t nh = ~high + (lowPart == 0 ? 1 : 0);
    const std::uint64_t nl = ~lowPart + 1;
    return Value(-(static_cast<double>(nh) * 18446744073709551616.0 + static_cast<double>(nl)));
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

  // The count of a string, data or container: the marker's low nibble, or when that is 0xF an integer
  // object that follows. Moves `at` past it.
  std::optional<std::uint64_t> length(std::size_t& at, std::uint8_t low) {
    if (low != 0x0F) return low;
    if (!fits(at, 1)) return std::nullopt;
    const std::uint8_t marker = byteAt(at++);
    if (marker >> 4 != 0x1 || (marker & 0x0F) > 3) return std::nullopt;
    const std::size_t size = std::size_t{1} << (marker & 0x0F);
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
    const std::uint64_t ref = bigEndian(at, refSize_);
    if (ref >= count_) return std::nullopt;
    return static_cast<std::size_t>(ref);
  }

  std::optional<Value> container(std::size_t ref, std::size_t at, bool isDictionary, std::uint8_t low, int depth) {
    if (depth > kMaxDepth || inProgress_[ref]) return std::nullopt;
    const auto n = length(at, low);
    if (!n || *n > objectsEnd_ || !fits(at, *n * refSize_ * (isDictionary ? 2 : 1))) return std::nullopt;
    const auto entries = static_cast<std::size_t>(*n);
    inProgress_[ref] = true;
    std::optional<Value> result;
    if (isDictionary) {
      Dictionary dictionary;
      for (std::size_t i = 0; i < entries; ++i) {
        const auto keyRef = reference(at + i * refSize_);
        const auto valueRef = reference(at + (entries + i) * refSize_);
        if (!keyRef || !valueRef) break;
        auto key = object(*keyRef, depth);
        if (!key || !key->is<std::string>()) break;
        auto value = object(*valueRef, depth);
        if (!value) break;
        dictionary.insert_or_assign(std::move(*key->get<std::string>()), std::move(*value));  // last wins
        if (i + 1 == entries) result = Value(std::move(dictionary));
      }
      if (entries == 0) result = Value(Dictionary{});
    } else {
      Array array;
      array.reserve(entries);
      bool complete = true;
      for (std::size_t i = 0; i < entries && complete; ++i) {
        const auto itemRef = reference(at + i * refSize_);
        auto item = itemRef ? object(*itemRef, depth) : std::nullopt;
        if (item) {
          array.push_back(std::move(*item));
        } else {
          complete = false;
        }
      }
      if (complete) result = Value(std::move(array));
    }
    inProgress_[ref] = false;
    return result;
  }

  std::string_view file_;
  std::size_t offsetSize_ = 0;
  std::size_t refSize_ = 0;
  std::size_t count_ = 0;
  std::size_t tableStart_ = 0;
  std::size_t objectsEnd_ = 0;
  std::vector<bool> inProgress_;
  std::uint64_t budget_ = 0;
};

}  // namespace

std::optional<Value> parseBinary(std::string_view document) { return BinaryReader(document).read(); }

}  // namespace foundation::plist::detail
