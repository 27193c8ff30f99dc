/*
 * Parses one line of the settings script into a command value, without touching the app. The line
 * is cut into a command word and the rest; most commands use the rest trimmed, while `set` reads
 * it untrimmed because blanks can belong to the value. A result holds a command, an error, or
 * neither for blank lines and comments.
 */
#include "hosts/settings_run/script.h"

#include "hosts/command_line/line_text.h"
#include "platform/foundation/time_of_day.h"

namespace hosts::settings_run {
namespace {

// Feeds the help text only; parseLine compares the words itself, so a new command has to be added
// in both places.
constexpr ScriptCommandHelp kCommands[] = {
    {"open", "CLASS", "pushes a new page of that class, as a link row would",
     "open LumirollSettingsLumirollListController"},
    {"tap", "ID", "taps the row with that identifier (or that label, when it has none)", "tap generalSettings"},
    {"set", "ID VALUE",
     "works the row's control: a switch takes true/false, on/off, yes/no or 1/0; a slider a number; a list "
     "an entry's title or its value; a text field the text as typed",
     "set lumirollGeneralEnabled off"},
    {"pick", "ID HH:MM", "turns the wheels of the row's time picker to that time today",
     "pick cycleDatePickerStart 09:30"},
    {"delete", "ID", "deletes the row in edit mode (the first of equal identifiers)", "delete 07:30"},
    {"save", "", "taps the navigation bar's right-hand button", "save"},
    {"back", "", "closes the top page", "back"},
    {"wait", "", "runs the main loop until nothing is pending", "wait"},
    {"dump", "", "prints the top page as a \"page\" event", "dump"},
};

ParsedLine fail(std::string error) { return ParsedLine{std::nullopt, std::move(error)}; }
ParsedLine ok(Command command) { return ParsedLine{std::move(command), {}}; }

}  // namespace

std::span<const ScriptCommandHelp> scriptCommands() { return kCommands; }

ParsedLine parseLine(std::string_view raw) {
  if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
  // On an all-blank line the search gives npos; min turns that into the line's length, so substr
  // yields an empty view and does not throw.
  const std::string_view line = raw.substr(std::min(raw.size(), raw.find_first_not_of(" \t")));
  // The emptiness test must come first, since front() needs at least one character.
  if (trimBlanks(line).empty() || line.front() == '#') return {};
  // Only a space ends the word. A tab after it stays part of the word, and the command is then
  // unknown.
  const std::string_view word = line.substr(0, line.find(' '));
  // The rest after the single space that ends the command's word; `set` keeps its blanks.
  const std::string_view untrimmed = line.size() > word.size() ? line.substr(word.size() + 1) : std::string_view();
  const std::string rest(trimBlanks(untrimmed));
  auto noArguments = [&](Command c) {
    return rest.empty() ? ok(std::move(c)) : fail(std::string(word) + " takes no argument");
  };
  // The whole rest is the row, so "tap Add moment" names the row "Add moment".
  auto needsRow = [&](auto make) {
    return rest.empty() ? fail(std::string(word) + " needs a row") : ok(make(rest));
  };
  if (word == "open") {
    if (rest.empty()) return fail("open needs a page class");
    return ok(Open{rest});
  }
  if (word == "tap") return needsRow([](const std::string& r) { return Tap{r}; });
  if (word == "delete") return needsRow([](const std::string& r) { return Delete{r}; });
  if (word == "set") {
    // "set title  a b" gives the row "title" and the input " a b": one space separates them and
    // the second belongs to the value. Two spaces after `set` itself leave the row empty, which is
    // refused.
    const std::size_t space = untrimmed.find(' ');
    const std::string id(untrimmed.substr(0, space));
    if (id.empty()) return fail("set needs a row and a value");
    // With no space after the row, the input is the empty string and not an error.
    return ok(SetRow{id, space == std::string_view::npos ? std::string() : std::string(untrimmed.substr(space + 1))});
  }
  if (word == "pick") {
    // Splits at the last space so that a label may contain spaces: "pick Start time 09:30" gives
    // the row "Start time" and 9 * 60 + 30 = 570 minutes.
    const std::size_t space = rest.rfind(' ');
    if (space == std::string::npos) return fail("pick needs a row and a time HH:MM");
    const std::string time = rest.substr(space + 1);
    const std::optional<int> minutes = foundation::parseTimeOfDay(time);
    if (!minutes) return fail("'" + time + "' is no time HH:MM");
    return ok(Pick{std::string(trimBlanks(rest.substr(0, space))), *minutes});
  }
  if (word == "save") return noArguments(Save{});
  if (word == "back") return noArguments(Back{});
  if (word == "wait") return noArguments(Wait{});
  if (word == "dump") return noArguments(Dump{});
  return fail("unknown command '" + std::string(word) + "'");
}

}  // namespace hosts::settings_run
