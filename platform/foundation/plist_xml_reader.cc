// The XML reader: expat gives the tokens, this builds values with an explicit stack (so nesting costs
// heap, not call stack) and refuses anything that is not plainly a property list.
#include <expat.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/plist_readers.h"
#include "platform/foundation/plist_text.h"

namespace foundation::plist::detail {
namespace {

enum class Element { Plist, Dict, Array, Key, String, Integer, Real, Date, Data, True, False };

// The match is exact and case-sensitive, so "Dict" gives none, and start() then refuses the
// document.
std::optional<Element> elementNamed(std::string_view name) {
  static constexpr std::pair<std::string_view, Element> kNames[] = {
      {"plist", Element::Plist},     {"dict", Element::Dict}, {"array", Element::Array},
      {"key", Element::Key},         {"string", Element::String}, {"integer", Element::Integer},
      {"real", Element::Real},       {"date", Element::Date}, {"data", Element::Data},
      {"true", Element::True},       {"false", Element::False}};
  for (const auto& [n, e] : kNames) {
    if (n == name) return e;
  }
  return std::nullopt;
}

// Containers are what kMaxDepth counts, and the elements in which only blank text may stand.
bool isContainer(Element e) { return e == Element::Dict || e == Element::Array; }

// An empty string counts as blank, which lets <true></true> pass in finish().
bool isBlank(std::string_view s) {
  for (char c : s) {
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
  }
  return true;
}

// One open element. Only the members that suit its kind are used: array for an array, dictionary
// and pendingKey for a dictionary, text for a leaf or a key.
struct Frame {
  Element element;
  Array array;
  Dictionary dictionary;
  std::optional<std::string> pendingKey;  // a dictionary's key still waiting for its value
  std::string text;                       // a leaf's character data
};

// Builds the root value from expat's events. start() checks that an element may stand where it is
// and pushes a frame, characters() fills it, and end() pops it and hands the finished value to the
// parent frame, or to root_ when none is left. A failure is final: result() gives nothing once
// fail() has run.
class Builder {
 public:
  explicit Builder(XML_Parser parser) : parser_(parser) {}

  void start(const char* name) {
    const auto element = elementNamed(name);
    if (!element) return fail();
    if (*element == Element::Plist) {
      // Only as the document element; a bare value as document element is read too.
      if (sawDocumentElement_) return fail();
      sawDocumentElement_ = true;
      inPlist_ = true;
      return;
    }
    // A bare root sets this too, so a plist element inside it is refused.
    sawDocumentElement_ = true;
    if (!stack_.empty()) {
      Frame& top = stack_.back();
      if (top.element == Element::Array) {
        if (*element == Element::Key) return fail();
      } else if (top.element == Element::Dict) {
        // A dictionary alternates: key, value, key, value.
        if ((*element == Element::Key) == top.pendingKey.has_value()) return fail();
      } else {
        return fail();  // nothing nests inside a leaf
      }
    } else if (root_ || *element == Element::Key) {
      return fail();  // one root value, and it is not a key
    }
    // Leaves are not counted, so a string inside the deepest allowed array is still read. finish()
    // takes the count back when a container closes, which makes this the current depth and not a
    // total.
    if (isContainer(*element) && ++containers_ > kMaxDepth) return fail();
    stack_.push_back(Frame{*element, {}, {}, std::nullopt, {}});
  }

  // No name is needed, because expat has already matched the closing tag to its opening one. A
  // plist element has no frame, so an empty stack means that it is the one closing.
  void end() {
    if (stack_.empty()) {  // </plist>
      inPlist_ = false;
      return;
    }
    // The frame is moved out before the pop destroys it; from then on stack_.back() is the parent.
    Frame frame = std::move(stack_.back());
    stack_.pop_back();
    if (frame.element == Element::Key) {
      // start() admits a key only directly inside a dictionary, so a parent frame exists here. The
      // text is kept as written, spaces included.
      stack_.back().pendingKey = std::move(frame.text);
      return;
    }
    std::optional<Value> value = finish(frame);
    if (!value) return fail();
    if (stack_.empty()) {
      root_ = std::move(*value);
    } else if (stack_.back().element == Element::Array) {
      stack_.back().array.push_back(std::move(*value));
    } else {
      Frame& parent = stack_.back();
      // pendingKey is set here, since start() lets a value open in a dictionary only after a key.
      // Clearing it afterwards is what allows the next key.
      parent.dictionary.insert_or_assign(std::move(*parent.pendingKey), std::move(*value));  // last wins
      parent.pendingKey.reset();
    }
  }

  // Expat may deliver one run of text in several calls, so a leaf's text is appended, not
  // assigned. Blank text around elements is layout and is dropped.
  void characters(std::string_view s) {
    if (!stack_.empty() && !isContainer(stack_.back().element)) {
      stack_.back().text.append(s);
    } else if (!isBlank(s)) {
      fail();  // stray text between elements
    }
  }

  // Expat can still call end() for an empty element such as <foo/> after being stopped in its
  // start handler. The flag therefore has to outlast the stop, whatever that call does to the
  // stack.
  void fail() {
    failed_ = true;
    XML_StopParser(parser_, XML_FALSE);
  }

  // A plist element with nothing in it leaves root_ empty, so it also gives none. The root is
  // moved out, so this is to be called once.
  std::optional<Value> result() {
    if (failed_ || !stack_.empty() || inPlist_) return std::nullopt;
    return std::move(root_);
  }

 private:
  // Turns a closed frame into its value, moving the contents out of it. None means the content
  // does not suit the element, and end() then fails the whole document.
  std::optional<Value> finish(Frame& frame) {
    switch (frame.element) {
      case Element::Dict:
        if (frame.pendingKey) return std::nullopt;  // a key without a value
        --containers_;
        return Value(std::move(frame.dictionary));
      case Element::Array:
        --containers_;
        return Value(std::move(frame.array));
      case Element::String:
        return Value(std::move(frame.text));
      case Element::Integer:
        // Returned as it comes, because parseInteger() may give a real for a number beyond 128
        // bits.
        return text::parseInteger(frame.text);
      case Element::Real:
        if (auto d = text::parseReal(frame.text)) return Value(*d);
        return std::nullopt;
      case Element::Date:
        if (auto d = text::parseDate(frame.text)) return Value(*d);
        return std::nullopt;
      case Element::Data:
        if (auto bytes = text::parseBase64(frame.text)) return Value(Data{std::move(*bytes)});
        return std::nullopt;
      case Element::True:
      case Element::False:
        if (!isBlank(frame.text)) return std::nullopt;
        return Value(frame.element == Element::True);
      // Neither arrives here: start() pushes no frame for a plist, and end() handles a key before
      // calling finish().
      case Element::Plist:
      case Element::Key:
        break;
    }
    return std::nullopt;
  }

  // Borrowed from parseXml(), which frees it.
  XML_Parser parser_;
  // The open elements, outermost first, without the plist element.
  std::vector<Frame> stack_;
  std::optional<Value> root_;
  int containers_ = 0;
  bool sawDocumentElement_ = false;
  bool inPlist_ = false;
  bool failed_ = false;
};

Builder& builderOf(void* userData) { return *static_cast<Builder*>(userData); }

void XMLCALL onStart(void* userData, const XML_Char* name, const XML_Char**) { builderOf(userData).start(name); }
void XMLCALL onEnd(void* userData, const XML_Char*) { builderOf(userData).end(); }
void XMLCALL onText(void* userData, const XML_Char* s, int length) {
  builderOf(userData).characters(std::string_view(s, static_cast<std::size_t>(length)));
}
// Entity declarations are how documents grow without bound; a property list never needs one.
void XMLCALL onEntityDeclaration(void* userData, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                 const XML_Char*, const XML_Char*, const XML_Char*) {
  builderOf(userData).fail();
}
// A reference to an entity defined in an external DTD, which is never loaded.
void XMLCALL onSkippedEntity(void* userData, const XML_Char*, int) { builderOf(userData).fail(); }

// Frees the parser on every way out of parseXml().
struct ParserDeleter {
  void operator()(XML_ParserStruct* p) const { XML_ParserFree(p); }
};

}  // namespace

// The null encoding leaves expat to take the encoding from the document itself. The parser holds a
// bare pointer to the builder, so both must live until the last XML_Parse call.
std::optional<Value> parseXml(std::string_view document) {
  std::unique_ptr<XML_ParserStruct, ParserDeleter> parser(XML_ParserCreate(nullptr));
  if (!parser) return std::nullopt;
  Builder builder(parser.get());
  XML_SetUserData(parser.get(), &builder);
  XML_SetElementHandler(parser.get(), onStart, onEnd);
  XML_SetCharacterDataHandler(parser.get(), onText);
  XML_SetEntityDeclHandler(parser.get(), onEntityDeclaration);
  XML_SetSkippedEntityHandler(parser.get(), onSkippedEntity);
  constexpr std::size_t kChunk = 1 << 20;  // XML_Parse takes an int length
  // The body runs once even for an empty document, so that expat gets its final call and reports
  // the missing root. A document of 2.5 MiB goes in as 1, 1 and 0.5 MiB, with only the third call
  // marked last.
  do {
    const std::size_t n = std::min(kChunk, document.size());
    const bool last = n == document.size();
    if (XML_Parse(parser.get(), document.data(), static_cast<int>(n), last ? XML_TRUE : XML_FALSE) !=
        XML_STATUS_OK) {
      // Covers malformed XML as well as a stop requested by fail().
      return std::nullopt;
    }
    document.remove_prefix(n);
  } while (!document.empty());
  return builder.result();
}

}  // namespace foundation::plist::detail
