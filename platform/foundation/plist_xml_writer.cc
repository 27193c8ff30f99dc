// The XML writer, in the layout of Apple's `writeToFile:atomically:`.
//
// Text that XML 1.0 cannot carry would make a file no reader accepts, so every character that is not
// an XML character (control characters other than tab, newline and carriage return; U+FFFE, U+FFFF;
// each malformed UTF-8 sequence) is written as U+FFFD. A carriage return is written as "&#13;": a raw
// one would come back as a newline, since XML readers normalise line ends.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/plist.h"
#include "platform/foundation/plist_text.h"

namespace foundation::plist {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The length of the well-formed UTF-8 sequence at the front of `s` and its code point, or the length of
// its longest well-formed prefix (at least one byte) and no code point.
std::pair<std::size_t, std::optional<char32_t>> decodeUtf8(std::string_view s) {
  const auto b0 = static_cast<unsigned char>(s[0]);
  if (b0 < 0x80) return {1, b0};
  std::size_t length;
  unsigned char low = 0x80, high = 0xBF;  // range of the second byte
  char32_t c;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2;
    c = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
    c = b0 & 0x0F;
    if (b0 == 0xE0) low = 0xA0;
    if (b0 == 0xED) high = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4;
    c = b0 & 0x07;
    if (b0 == 0xF0) low = 0x90;
    if (b0 == 0xF4) high = 0x8F;
  } else {
    return {1, std::nullopt};
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= s.size()) return {i, std::nullopt};
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < (i == 1 ? low : 0x80) || b > (i == 1 ? high : 0xBF)) return {i, std::nullopt};
    c = c << 6 | (b & 0x3F);
  }
  return {length, c};
}

bool isXmlCharacter(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

void appendText(std::string& out, std::string_view s) {
  while (!s.empty()) {
    const auto [length, c] = decodeUtf8(s);
    if (!c || !isXmlCharacter(*c)) {
      out += kReplacement;
    } else if (*c == '&') {
      out += "&amp;";
    } else if (*c == '<') {
      out += "&lt;";
    } else if (*c == '>') {
      out += "&gt;";
    } else if (*c == '\r') {
      out += "&#13;";
    } else {
      out.append(s.substr(0, length));
    }
    s.remove_prefix(length);
  }
}

// Past this depth lines stop moving right: tabs that grow with the depth would make a deeply nested
// list's file grow with the square of its depth.
constexpr int kDeepestIndent = 64;

void appendIndent(std::string& out, int indent) {
  out.append(static_cast<std::size_t>(std::min(indent, kDeepestIndent)), '\t');
}

void appendLeaf(std::string& out, int indent, std::string_view tag, std::string_view body, bool escape) {
  appendIndent(out, indent);
  out += '<';
  out += tag;
  out += '>';
  if (escape) {
    appendText(out, body);
  } else {
    out += body;
  }
  out += "</";
  out += tag;
  out += ">\n";
}

// A leaf, or the opening of a container; returns whether a container was opened (and needs closing).
bool appendOpening(std::string& out, const Value& value, int indent) {
  if (const auto* b = value.get<bool>()) {
    appendIndent(out, indent);
    out += *b ? "<true/>\n" : "<false/>\n";
  } else if (const auto* i = value.get<std::int64_t>()) {
    appendLeaf(out, indent, "integer", std::to_string(*i), false);
  } else if (const auto* w = value.get<WideInteger>()) {
    appendLeaf(out, indent, "integer", text::formatInteger(w->value), false);
  } else if (const auto* d = value.get<double>()) {
    appendLeaf(out, indent, "real", text::formatReal(*d), false);
  } else if (const auto* s = value.get<std::string>()) {
    appendLeaf(out, indent, "string", *s, true);
  } else if (const auto* date = value.get<Date>()) {
    appendLeaf(out, indent, "date", text::formatDate(*date), false);
  } else if (const auto* data = value.get<Data>()) {
    appendIndent(out, indent);
    out += "<data>\n";
    out += text::formatBase64Lines(data->bytes, std::min(indent, kDeepestIndent));
    appendIndent(out, indent);
    out += "</data>\n";
  } else if (const auto* array = value.get<Array>()) {
    appendIndent(out, indent);
    if (array->empty()) {
      out += "<array/>\n";
      return false;
    }
    out += "<array>\n";
    return true;
  } else if (const auto* dictionary = value.get<Dictionary>()) {
    appendIndent(out, indent);
    if (dictionary->empty()) {
      out += "<dict/>\n";
      return false;
    }
    out += "<dict>\n";
    return true;
  }
  return false;
}

// The text a reader gets back for `s`: each character XML cannot carry becomes U+FFFD.
bool carriedUnchanged(std::string_view s) {
  while (!s.empty()) {
    const auto [length, c] = decodeUtf8(s);
    if (!c || !isXmlCharacter(*c)) return false;
    s.remove_prefix(length);
  }
  return true;
}
std::string carried(std::string_view s) {
  std::string out;
  while (!s.empty()) {
    const auto [length, c] = decodeUtf8(s);
    out += !c || !isXmlCharacter(*c) ? kReplacement : s.substr(0, length);
    s.remove_prefix(length);
  }
  return out;
}

// A dictionary's entries in the order and form a reader gets them back: keys as XML carries them, in
// byte order, and of keys that come back equal only the last (a reader keeps the last of a repeated key).
using Entries = std::vector<std::pair<std::string, const Value*>>;
Entries carriedEntries(const Dictionary& d) {
  Entries entries;
  for (const auto& [key, value] : d) entries.emplace_back(carried(key), &value);
  std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  Entries unique;
  for (auto& e : entries) {
    if (!unique.empty() && unique.back().first == e.first) {
      unique.back() = std::move(e);
    } else {
      unique.push_back(std::move(e));
    }
  }
  return unique;
}

// Depth-first with a heap stack: each open container remembers where its next child is.
struct OpenContainer {
  const Array* array = nullptr;
  std::size_t next = 0;
  const Dictionary* dictionary = nullptr;
  Dictionary::const_iterator nextEntry;
  std::optional<Entries> carriedKeys;  // only when some key changes on the way
  int indent = 0;
};

void appendValue(std::string& out, const Value& root) {
  std::vector<OpenContainer> open;
  auto visit = [&](const Value& value, int indent) {
    if (!appendOpening(out, value, indent)) return;
    OpenContainer c;
    c.indent = indent;
    if (const auto* array = value.get<Array>()) {
      c.array = array;
    } else {
      c.dictionary = value.get<Dictionary>();
      c.nextEntry = c.dictionary->begin();
      for (const auto& entry : *c.dictionary) {
        if (!carriedUnchanged(entry.first)) {
          c.carriedKeys = carriedEntries(*c.dictionary);
          break;
        }
      }
    }
    open.push_back(std::move(c));
  };
  visit(root, 0);
  while (!open.empty()) {
    OpenContainer& top = open.back();
    const int indent = top.indent;
    if (top.array && top.next < top.array->size()) {
      visit((*top.array)[top.next++], indent + 1);
    } else if (top.carriedKeys && top.next < top.carriedKeys->size()) {
      const auto& [key, item] = (*top.carriedKeys)[top.next++];
      const Value& value = *item;
      appendLeaf(out, indent + 1, "key", key, true);
      visit(value, indent + 1);
    } else if (top.dictionary && !top.carriedKeys && top.nextEntry != top.dictionary->end()) {
      const auto& [key, item] = *top.nextEntry++;  // the map keeps keys in byte order
      appendLeaf(out, indent + 1, "key", key, true);
      visit(item, indent + 1);
    } else {
      appendIndent(out, indent);
      out += top.array ? "</array>\n" : "</dict>\n";
      open.pop_back();
    }
  }
}

}  // namespace

std::string text::carriedByXml(std::string_view s) { return carried(s); }

std::string toXml(const Value& value) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
      "<plist version=\"1.0\">\n";
  appendValue(out, value);
  out += "</plist>\n";
  return out;
}

}  // namespace foundation::plist
