/*
 * Turns the value name of an option or argument into what a shell should offer for it, and writes
 * that as one line such as "dirs" or "words on off" for the completion scripts.
 */
#include "hosts/common/completion_kinds.h"

#include "hosts/common/options.h"

namespace hosts {

Completion completionOf(const std::string& name, const std::vector<std::string>& commands) {
  // Fixed choices come first, so a name that has them never reaches the name rules below.
  if (std::vector<std::string> words = choicesOf(name); !words.empty()) return {Completion::Kind::Words, words};
  if (name == "COMMAND") return {Completion::Kind::Words, commands};
  // Matches DIR as an ending too, so a name like OUTDIR also completes folders.
  if (name.size() >= 3 && name.compare(name.size() - 3, 3, "DIR") == 0) return {Completion::Kind::Dirs, {}};
  if (name == "FILE") return {Completion::Kind::Files, {}};
  return {};
}

std::string shellQuoted(const std::string& text) {
  std::string out = "'";
  // A single quote cannot be escaped inside single quotes, so it closes them, adds \' and reopens:
  // it's becomes 'it'\''s'.
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string completionSpec(const std::string& name, const std::vector<std::string>& commands) {
  const Completion completion = completionOf(name, commands);
  switch (completion.kind) {
    case Completion::Kind::Words: {
      std::string text = "words";
      for (const std::string& w : completion.words) text += " " + w;
      return text;
    }
    case Completion::Kind::Dirs:
      return "dirs";
    case Completion::Kind::Files:
      return "files";
    case Completion::Kind::None:
      break;
  }
  return "none";
}

}  // namespace hosts
