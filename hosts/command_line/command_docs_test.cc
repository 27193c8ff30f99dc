// The manual page and the completion are made from the rows a command parses with.
#include <gtest/gtest.h>

#include <iostream>

#include "hosts/command_line/bash_completion.h"
#include "hosts/command_line/commands.h"
#include "hosts/command_line/manual_page.h"

namespace hosts {
namespace {

// Counts the runs of tryMain that got past its parse, which shows whether describing the command
// ran it.
int ranWithoutHelp = 0;

// A command as the hosts write them: rows bound to the command's values, parsed by parseCommandLine.
CommandLine tryCommandLine(std::string& root) {
  // The --root row writes through a reference, so the line must not be used to parse after the
  // caller's string is gone. An empty value name, as for --quiet, marks an option without a value.
  CommandLine line{"try", "tries things",
                   {{"--root", "DIR", "the root", [&root](const std::string& v) { root = v; return std::optional<std::string>(); }},
                    {"--mode", "fast|slow", "how", [](const std::string&) { return std::optional<std::string>(); }},
                    {"--quiet", "", "say less", [](const std::string&) { return std::optional<std::string>(); }}},
                   {"start|stop", "FILE"}};
  // The first two lines begin with a dot and an apostrophe, the characters that start a roff
  // request, and the indented example must keep its line breaks.
  line.details = ".a line roff would take for a request\n'and another (see `lumiroll keys`)\n\nexample:\n  try --mode fast";
  return line;
}

int tryMain(const Args& args) {
  std::string root;
  // The parse returns a status when the command is to end there, as after --help, and nothing when
  // it should go on.
  if (auto status = parseCommandLine(tryCommandLine(root), args, std::cout, std::cerr)) return *status;
  ++ranWithoutHelp;
  return 0;
}

// Stands for a command without rows; its Subcommand below gives no row maker, so describeCommand
// has nothing to return for it.
int parsesNothing(const Args&) { return 0; }

const Subcommand kTry{"try", "tries things", tryMain, rowsOf<std::string, tryCommandLine>};
const Subcommand kParsesNothing{"plain", "has no options", parsesNothing};

TEST(CommandDocs, ACommandIsDescribedByItsOwnRowsWithoutRunning) {
  testing::internal::CaptureStdout();
  const auto rows = describeCommand(kTry);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");  // nothing printed: the rows come back
  ASSERT_TRUE(rows);
  EXPECT_EQ(ranWithoutHelp, 0);
  EXPECT_EQ(rows->command, "try");
  ASSERT_EQ(rows->options.size(), 3u);
  EXPECT_EQ(rows->options[1].valueName, "fast|slow");
  EXPECT_FALSE(rows->options[0].take);  // what took values into the command's locals is gone
  EXPECT_FALSE(describeCommand(kParsesNothing));
  // Outside describeCommand, --help prints as before.
  testing::internal::CaptureStdout();
  // The counter is not touched here: --help ends tryMain at its parse.
  EXPECT_EQ(tryMain({"--help"}), 0);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("lumiroll try: tries things"), std::string::npos);
}

TEST(CommandDocs, NamesOfWordsOfferThemAndPlaceholdersNothing) {
  const struct {
    const char* name;
    std::vector<std::string> words;
  } cases[] = {
      {"auto|gnome|kde|files", {"auto", "gnome", "kde", "files"}},
      {"enable|disable|status", {"enable", "disable", "status"}},
      {"bash", {"bash"}},
      {"DIR", {}},
      {"WxH", {}},
      {"Album=N,...", {}},
      {"YYYY-MM-DDTHH:MM", {}},
      {"", {}},
  };
  // Lower-case words are offered, alone or separated by bars, while names with capitals stand for
  // something the user fills in and give no choices.
  for (const auto& c : cases) EXPECT_EQ(choicesOf(c.name), c.words) << c.name;
}

TEST(CommandDocs, RoffTextIsNeverARequest) {
  // Hyphens are escaped so that roff sets them as the minus sign a user can type, not as a
  // typographic hyphen.
  EXPECT_EQ(roffText("--root DIR"), "\\-\\-root DIR");
  // A bare backslash would begin a roff escape, so it is written as \e.
  EXPECT_EQ(roffText("a\\b"), "a\\eb");
  // The invisible \& goes before a dot or apostrophe at the start of a line; the dot ending "ok."
  // is left alone, and trailing newlines are dropped.
  EXPECT_EQ(roffText(".TH x\n'br\nok.\n\n"), "\\&.TH x\n\\&'br\nok.");
}

TEST(CommandDocs, TheManualAndTheCompletionShowEveryRow) {
  // The second command has no rows, yet it must still get a section in the page and an entry in
  // the completion.
  std::vector<DocumentedCommand> commands = {{"try", "tries things", describeCommand(kTry)},
                                             {"plain", "has no options", std::nullopt}};
  const std::string page = manualPage(commands, "9.8.7", "2026-12-25");
  // The version and date are the ones passed in, so the expected heading does not depend on the
  // build. Its date shows hyphens escaped there too.
  for (const char* text : {".TH LUMIROLL 1 \"2026\\-12\\-25\" \"lumiroll 9.8.7\"", ".SS try\n.B lumiroll try",
                           "\\fB\\-\\-mode\\fR \\fIfast|slow\\fR\nhow", "\\fB\\-\\-quiet\\fR\nsay less",
                           // prose filled, an indented example kept line for line
                           ".PP\n\\&.a line roff would take for a request\n\\&'and another (see \\fBlumiroll keys\\fR)\n.PP\n.nf\nexample:\n  try "
                           "\\-\\-mode fast\n.fi\n",
                           ".SS plain\n.B lumiroll plain",
                           ".SH FILES", ".SH ENVIRONMENT", "LUMIROLL_IMAGE_THREADS", ".SH EXIT STATUS\n.TP\n.B 0",
                           ".TP\n.B 3\nservice status", ".SH EXAMPLES\n.TP\n.B lumiroll demo\n"}) {
    EXPECT_NE(page.find(text), std::string::npos) << text;
  }
  // Code marks of the help are bold in the page, never shown.
  EXPECT_EQ(page.find('`'), std::string::npos);
  const std::string completion = bashCompletion(commands);
  // --help is offered though no row names it, even for "plain". The shorter list for 'try' holds
  // the options that take a value, so --quiet is absent from it. DIR turns into dirs and FILE into
  // files.
  for (const char* text : {"_lumiroll_commands='try plain'", "['try']='--root --mode --quiet --help'",
                           "['try']='--root --mode'", "['try --root']='dirs'", "['try --mode']='words fast slow'",
                           "['try 0']='words start stop'", "['try 1']='files'", "['plain']='--help'",
                           "complete -F _lumiroll lumiroll"}) {
    EXPECT_NE(completion.find(text), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace hosts
