/*
 * Drives the command-line parser, the help wrapper and the shared root rows with small made-up
 * commands and compares exact strings. Fixture supplies one row of several kinds, whose callbacks
 * store what they take in the Fixture's own fields, so a test parses first and then looks at both
 * the returned ParsedArgs and those fields. Refusals are compared word for word, which makes the
 * messages part of what is tested. The root tests build their rows from the real rootOption and
 * createRootOption instead, since these share a flag that is read after parsing.
 */
#include "hosts/command_line/options.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "hosts/command_line/standard_options.h"
#include "hosts/command_line/text_wrap.h"

namespace hosts {
namespace {

// A command with a required value, an optional value, a flag, a repeatable value and one positional.
struct Fixture {
  // Written by the rows below as parseArgs calls them; a field whose option is absent keeps its
  // initial value.
  std::string root, photos;
  bool quiet = false;
  std::vector<std::string> tags;
  // The callbacks capture `this`, so a Fixture must stay where it was built: the rows of a copy
  // would still write into the source object.
  CommandLine line{"try", "tries things",
                   {{"--root", "DIR", "the root", [this](const std::string& v) { root = v; return std::optional<std::string>(); }, true},
                    {"--photos", "DIR", "the photos",
                     [this](const std::string& v) -> std::optional<std::string> {
                       // One refused value, so that a test can see a row's own reason come back as
                       // the parse error.
                       if (v == "bad") return "--photos refuses 'bad'";
                       photos = v;
                       return std::nullopt;
                     }},
                    {"--quiet", "", "say less", [this](const std::string&) { quiet = true; return std::optional<std::string>(); }},
                    {"--tag", "T", "a tag", [this](const std::string& v) { tags.push_back(v); return std::optional<std::string>(); },
                     false, true}},
                   {"FILE"},
                   "< input"};
};

TEST(Options, BothValueFormsFlagsRepeatsAndPositionals) {
  Fixture f;
  // The positional sits between options on purpose: it must neither end option parsing nor be
  // taken as the value of a neighbour.
  ParsedArgs p = parseArgs(f.line, {"--root", "r", "x.txt", "--photos=a=b", "--quiet", "--tag", "1", "--tag=2"});
  ASSERT_EQ(p.error, "");
  EXPECT_FALSE(p.help);
  EXPECT_EQ(f.root, "r");
  EXPECT_EQ(f.photos, "a=b");  // only the first '=' splits
  EXPECT_TRUE(f.quiet);
  EXPECT_EQ(f.tags, (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(p.positionals, (std::vector<std::string>{"x.txt"}));

  Fixture g;
  // An empty value after '=' still counts as given, so the required --root is satisfied; "--"
  // itself is dropped and what follows is kept even though it looks like an option.
  EXPECT_EQ(parseArgs(g.line, {"--root=", "--", "--literal"}).positionals, (std::vector<std::string>{"--literal"}));
}

TEST(Options, MistakesAreNamed) {
  const struct {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{"f"}, "--root DIR is required"},
      {{"--root", "a", "--root", "b", "f"}, "--root is given more than once"},
      {{"--root=a", "--root=b", "f"}, "--root is given more than once"},
      {{"--root", "a", "f", "--verbose"}, "unknown option '--verbose'"},
      {{"--root", "a", "f", "--verbose=1"}, "unknown option '--verbose'"},
      {{"--root", "a", "f", "-v"}, "unknown option '-v'"},
      {{"--root", "a", "f", "--photos"}, "--photos needs a value (--photos DIR)"},
      {{"--root", "a", "f", "--photos", "bad"}, "--photos refuses 'bad'"},
      {{"--root", "a", "f", "--quiet=yes"}, "--quiet takes no value"},
      {{"--root", "a"}, "FILE is missing"},
      {{"--root", "a", "f", "g"}, "unexpected argument 'g'"},
  };
  for (const auto& c : cases) {
    // A new Fixture for each case, so values stored by one command line cannot reach the next.
    Fixture f;
    EXPECT_EQ(parseArgs(f.line, c.args).error, c.error) << ::testing::PrintToString(c.args);
  }
}

TEST(Options, HelpWinsOverMistakesAndListsEveryOption) {
  Fixture f;
  std::ostringstream out, err;
  // The unknown --verbose comes first, yet the status is 0 and `err` stays empty: a mistake seen
  // before --help must not end the parse early.
  EXPECT_EQ(parseCommandLine(f.line, {"--verbose", "--help"}, out, err), 0);
  EXPECT_EQ(err.str(), "");
  EXPECT_EQ(out.str().substr(0, out.str().find('\n')), "lumiroll try: tries things");
  // No Fixture row declares --help, so the help has to list it by itself.
  for (const char* text : {"usage: lumiroll try --root DIR [--photos DIR] [--quiet] [--tag T] FILE < input",
                           "--photos DIR", "--quiet", "--tag T", "--help"}) {
    EXPECT_NE(out.str().find(text), std::string::npos) << text;
  }

  std::ostringstream out2, err2;
  EXPECT_EQ(parseCommandLine(f.line, {"--root", "a"}, out2, err2), 2);
  EXPECT_EQ(out2.str(), "");
  EXPECT_EQ(err2.str(), "lumiroll try: FILE is missing\n" + usage(f.line) + "\n");
}

TEST(TextWrap, BreaksBetweenWordsUnderTheTextItContinues) {
  struct Case {
    std::string text;
    std::size_t width, indent;
    std::string wrapped;
  };
  // In the choices case, "[--desktop" fills 10 columns and the 21-character list moves to a new
  // line at column 4. That leaves room for 16 characters, so the list breaks after
  // "auto|gnome|kde|" (15) and "files]" follows on its own line.
  const Case cases[] = {
      {"short enough", 80, 4, "short enough"},
      {"one two three four", 9, 2, "one two\n  three\n  four"},
      {"  --root DIR    the device root of it", 28, 18, "  --root DIR    the device\n                  root of it"},
      {"averyveryverylongword and more", 10, 0, "averyveryverylongword\nand more"},
      // a list of choices wider than any line breaks after a bar that fits
      {"[--desktop auto|gnome|kde|files]", 20, 4, "[--desktop\n    auto|gnome|kde|\n    files]"},
      {"[--x aa|bbbbbbbbbbbb]", 9, 2, "[--x\n  aa|\n  bbbbbbbbbbbb]"},
  };
  for (const Case& c : cases) EXPECT_EQ(wrapLine(c.text, c.width, c.indent), c.wrapped) << c.text;
  // A paragraph's hand-broken lines are joined; a "Word:" line opens the next; a row hangs under its text.
  EXPECT_EQ(wrapText("one two\nthree\nOutput: four five\n  name  what it does\n", 15),
            "one two three\nOutput: four\nfive\n  name  what it\n        does\n");
  // Code is never broken: moved left as far as it must, or kept whole when even that is not enough.
  EXPECT_EQ(wrapText("    code x\n  a-long-command --with args\n", 9), "   code x\na-long-command --with args\n");
}

TEST(Options, AMissingRootAdvisesCreateRootOnlyWhereThereIsOne) {
  // The rows keep references to these two variables, so both must outlive the command lines built
  // from them.
  std::filesystem::path root;
  bool create = false;
  const std::string missing = "/nonexistent/device";
  CommandLine without{"try", "tries", {rootOption(root)}};
  CommandLine with{"try", "tries", {rootOption(root, create), createRootOption(create)}};
  EXPECT_EQ(parseArgs(without, {"--root", missing}).error, "the device root " + missing + " does not exist");
  EXPECT_EQ(parseArgs(with, {"--root", missing}).error,
            "the device root " + missing + " does not exist (give --create-root to make it)");
  // Kept last because `create` stays true once the option is taken. The option also comes after
  // --root here, which works because the folder is tested after the options are taken.
  EXPECT_EQ(parseArgs(with, {"--root", missing, "--create-root"}).error, "");
}

}  // namespace
}  // namespace hosts
