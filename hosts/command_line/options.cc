/*
 * Parses a command's arguments against its table of options and makes the usage and help texts
 * from the same table. parseCommandLine is the front: it calls parseArgs, prints help or the
 * error, and gives the exit status, or nothing when the command should go on. Values leave through
 * each option's take callback while parsing runs, so some may already be stored when a later
 * argument is refused. optionRows and choicesOf serve the documentation and completion instead.
 */
#include "hosts/command_line/options.h"

#include <algorithm>
#include <set>
#include <utility>

#include "hosts/command_line/text_wrap.h"

namespace hosts {
namespace {

const Option* find(const CommandLine& line, const std::string& name) {
  for (const Option& o : line.options) {
    if (o.name == name) return &o;
  }
  return nullptr;
}

std::string synopsis(const Option& o) {
  std::string text = o.name;
  if (!o.valueName.empty()) text += " " + o.valueName;
  return o.required ? text : "[" + text + "]";
}

}  // namespace

ParsedArgs parseArgs(const CommandLine& line, const Args& args) {
  ParsedArgs parsed;
  std::set<std::string> seen;
  // An empty error means success to parseCommandLine, so a refusal, including one from take or
  // check, needs some text.
  auto refuse = [&](std::string why) {
    parsed.error = std::move(why);
    return parsed;
  };
  // Help is looked for before anything is parsed, so it wins over mistakes elsewhere on the line
  // and no take has run yet.
  for (const std::string& a : args) {
    if (a == "--help" || a == "-h") {
      parsed.help = true;
      return parsed;
    }
  }
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // An empty argument and a lone "-" count as positionals, while "-x" is refused unless "--"
    // came before it.
    if (optionsEnded || a.size() < 2 || a.compare(0, 2, "--") != 0) {
      if (!optionsEnded && a.size() > 1 && a[0] == '-') return refuse("unknown option '" + a + "'");
      parsed.positionals.push_back(a);
      continue;
    }
    if (a == "--") {
      optionsEnded = true;
      continue;
    }
    // Only the first '=' splits, so --root=a=b gives the value a=b; without one, eq is npos and
    // the name is the whole argument.
    const std::size_t eq = a.find('=');
    const std::string name = a.substr(0, eq);
    const Option* option = find(line, name);
    if (!option) return refuse("unknown option '" + name + "'");
    std::string value;
    if (option->valueName.empty()) {
      if (eq != std::string::npos) return refuse(name + " takes no value");
    } else if (eq != std::string::npos) {
      value = a.substr(eq + 1);
    } else {
      if (i + 1 >= args.size()) return refuse(name + " needs a value (" + name + " " + option->valueName + ")");
      // The next argument is taken as the value whatever it looks like, even with leading dashes,
      // and the index moves past it.
      value = args[++i];
    }
    // insert reports false for a name already in the set, so a second use is refused before take
    // could overwrite the first value.
    if (!option->repeatable && !seen.insert(name).second) return refuse(name + " is given more than once");
    if (option->take) {
      if (auto why = option->take(value)) return refuse(*why);
    }
  }
  for (const Option& o : line.options) {
    if (o.required && !seen.count(o.name)) return refuse(o.name + " " + o.valueName + " is required");
  }
  // By now the loop above has handed over the values, so a check can compare options whatever
  // order they were given in.
  for (const Option& o : line.options) {
    if (!o.check || !seen.count(o.name)) continue;
    if (auto why = o.check()) return refuse(*why);
  }
  // With one positional expected and two given, index 1 is the first extra argument; with two
  // expected and one given, it is the first missing name.
  if (parsed.positionals.size() != line.positionals.size()) {
    if (parsed.positionals.size() > line.positionals.size()) {
      return refuse("unexpected argument '" + parsed.positionals[line.positionals.size()] + "'");
    }
    return refuse(line.positionals[parsed.positionals.size()] + " is missing");
  }
  return parsed;
}

std::string usage(const CommandLine& line) {
  std::string text = "usage: lumiroll " + line.command;
  for (const Option& o : line.options) {
    if (o.required) text += " " + synopsis(o);
  }
  for (const Option& o : line.options) {
    if (!o.required) text += " " + synopsis(o);
  }
  for (const std::string& p : line.positionals) text += " " + p;
  if (!line.input.empty()) text += " " + line.input;
  return text;
}

std::string wrappedUsage(const CommandLine& line, std::size_t width) {
  // The last argument is the width of the text before the first option: 16 for "usage: lumiroll ",
  // 3 for sim and 1 for the space make 20.
  return wrapLine(usage(line), width, std::string("usage: lumiroll ").size() + line.command.size() + 1);
}

std::string help(const CommandLine& line, std::size_t width) {
  // A width of 0 means asking helpWidth(). The descriptions then start at column 30, or at half
  // the width below 60, so at 20 for a width of 40.
  if (width == 0) width = helpWidth();
  // GNU's layout: long options in the column after a short one's, each description from one column on.
  const std::size_t column = width >= 60 ? 30 : width / 2;
  std::string text = wrapLine("lumiroll " + line.command + ": " + line.summary, width, 2) + "\n\n" +
                     wrappedUsage(line, width) + "\n\nOptions:\n";
  const auto row = [&](std::string head, const std::string& description) {
    // A head needs two spaces before the description, so at column 30 one longer than 28
    // characters gets its own line, and the emptied head is padded to indent the description.
    if (head.size() + 2 > column) {
      text += head + "\n";
      head.clear();
    }
    head.resize(column, ' ');
    text += wrapLine(head + description, width, column) + "\n";
  };
  for (const Option& o : line.options) row("      " + o.name + (o.valueName.empty() ? "" : " " + o.valueName), o.help);
  row("  -h, --help", "print this help and exit");
  if (!line.details.empty()) text += "\n" + wrapText(line.details, width);
  return text;
}

std::optional<int> parseCommandLine(const CommandLine& line, const Args& args, std::ostream& out, std::ostream& err,
                                    std::vector<std::string>* positionals) {
  ParsedArgs parsed = parseArgs(line, args);
  if (parsed.help) {
    out << help(line);
    return 0;
  }
  if (!parsed.error.empty()) {
    err << "lumiroll " << line.command << ": " << parsed.error << "\n" << wrappedUsage(line, helpWidth()) << "\n";
    return 2;
  }
  // Written only on success; after help or an error the caller's vector keeps what it had.
  if (positionals) *positionals = std::move(parsed.positionals);
  return std::nullopt;
}

// Works on its own copy and empties the callbacks, since they may refer to the values they were
// built with: those of rowsOf are local and gone once it returns.
CommandLine optionRows(CommandLine line) {
  for (Option& o : line.options) {
    o.take = {};
    o.check = {};
  }
  return line;
}

std::vector<std::string> choicesOf(const std::string& valueName) {
  std::vector<std::string> words;
  // One capital letter or other character makes the whole name a placeholder: DIR gives no words,
  // auto|gnome gives two, and a name without a bar gives itself.
  const bool literal = !valueName.empty() && std::all_of(valueName.begin(), valueName.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '|';
  });
  if (!literal) return words;
  std::size_t start = 0;
  for (std::size_t bar; (bar = valueName.find('|', start)) != std::string::npos; start = bar + 1) {
    words.push_back(valueName.substr(start, bar - start));
  }
  // The loop stops at the last bar, so the word after it is added here.
  words.push_back(valueName.substr(start));
  return words;
}

}  // namespace hosts
