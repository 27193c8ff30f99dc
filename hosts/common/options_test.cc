/*
 * Checks the option parser by its effects: what the rows' callbacks store, which reason a refused
 * command line gets, and what parseCommandLine prints and returns. The tests share one made-up
 * command whose rows write into the fixture's own fields, so a test parses and then reads those
 * fields.
 */
#include "hosts/common/options.h"

#include <gtest/gtest.h>

#include <sstream>

namespace hosts {
namespace {

// A command with a required value, an optional value, a flag, a repeatable value and one positional.
struct Fixture {
  std::string root, photos;
  bool quiet = false;
  std::vector<std::string> tags;
  // The rows capture `this`, so a Fixture must stay where it was built: the rows of a copy would
  // still write into the first one. After the callback come `required` and `repeatable`, so --root
  // ends in true and --tag in false, true.
  CommandLine line{"try", "tries things",
                   {{"--root", "DIR", "the root", [this](const std::string& v) { root = v; return std::optional<std::string>(); }, true},
                    {"--photos", "DIR", "the photos",
                     [this](const std::string& v) -> std::optional<std::string> {
                       // A refusal by the row itself: this text becomes the error, and `photos`
                       // keeps its old value.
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
  // A positional may stand between options: --root has already taken "r", so x.txt is FILE, and
  // the options go on after it.
  ParsedArgs p = parseArgs(f.line, {"--root", "r", "x.txt", "--photos=a=b", "--quiet", "--tag", "1", "--tag=2"});
  ASSERT_EQ(p.error, "");
  EXPECT_FALSE(p.help);
  EXPECT_EQ(f.root, "r");
  EXPECT_EQ(f.photos, "a=b");  // only the first '=' splits
  EXPECT_TRUE(f.quiet);
  EXPECT_EQ(f.tags, (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(p.positionals, (std::vector<std::string>{"x.txt"}));

  Fixture g;
  // After `--`, "--literal" is taken as FILE although it starts with two dashes. `--root=` carries
  // an empty value, which this row's callback accepts.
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
    // A new fixture for each case, so that no value stored by one case is there for the next.
    Fixture f;
    EXPECT_EQ(parseArgs(f.line, c.args).error, c.error) << ::testing::PrintToString(c.args);
  }
}

TEST(Options, HelpWinsOverMistakesAndListsEveryOption) {
  Fixture f;
  std::ostringstream out, err;
  // Status 0 although --verbose is unknown and --root and FILE are missing: the request for help
  // outranks them, even when it comes after the mistake.
  EXPECT_EQ(parseCommandLine(f.line, {"--verbose", "--help"}, out, err), 0);
  EXPECT_EQ(err.str(), "");
  EXPECT_EQ(out.str().substr(0, out.str().find('\n')), "lumiroll try: tries things");
  for (const char* text : {"usage: lumiroll try --root DIR [--photos DIR] [--quiet] [--tag T] FILE < input",
                           "--photos DIR", "--quiet", "--tag T", "--help"}) {
    EXPECT_NE(out.str().find(text), std::string::npos) << text;
  }

  std::ostringstream out2, err2;
  EXPECT_EQ(parseCommandLine(f.line, {"--root", "a"}, out2, err2), 2);
  EXPECT_EQ(out2.str(), "");
  EXPECT_EQ(err2.str(), "lumiroll try: FILE is missing\n" + usage(f.line) + "\n");
}

}  // namespace
}  // namespace hosts
