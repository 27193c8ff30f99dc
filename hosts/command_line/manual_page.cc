/*
 * Builds the manual page as one roff string, partly from the command table and partly from the
 * fixed tables here. manualPage writes the title and introduction, has addCommand add a subsection
 * for each command, then turns the fixed tables into tagged entries. Plain text passes through
 * roffText, or through roffProse where backticks mark code, before any roff requests or font
 * changes are put around it. That order matters, because escaping finished roff would print its
 * markup.
 */
#include "hosts/command_line/manual_page.h"

namespace hosts {
namespace {

// What lives where, for a user's install (the package's paths, or those under a --prefix).
constexpr const char* kFiles[][2] = {
    {"$XDG_DATA_HOME/lumiroll/device",
     "The user's device root (by default ~/.local/share/lumiroll/device), used on the desktop when no --root is "
     "given. It holds the preferences file var/mobile/Library/Preferences/com.dervaki.lumiroll.plist, the "
     "installed tweak library and settings bundle, and the saved wallpapers."},
    {"DEVICE/desktop/wallpapers", "The copies of the wallpapers shown on the desktop, made to the monitor's size."},
    {"DEVICE/desktop/original-settings.json",
     "The user's own desktop settings, saved before the first change; lumiroll desktop restore puts them back."},
    {"$XDG_CONFIG_HOME/kscreenlockerrc", "Plasma's screen locker settings, whose image Lumiroll sets on KDE Plasma."},
    {"/usr/lib/systemd/user/lumiroll.service",
     "The systemd user unit that lumiroll service enables (PREFIX/share/systemd/user/lumiroll.service for an install "
     "with cmake --install)."},
    {"/etc/xdg/autostart/lumiroll.desktop",
     "The autostart entry for sessions without systemd (~/.config/autostart/lumiroll.desktop for an install into the "
     "home folder). Where systemd runs the session's autostart it is skipped: the user unit starts Lumiroll there."},
    {"/usr/share/applications/org.lumiroll.Lumiroll.desktop",
     "The menu entry \"Lumiroll Settings\", with the action \"Device View\"."},
    {"$XDG_RUNTIME_DIR/lumiroll/",
     "The address of each running Settings app (lumiroll settings), one private file per device root, removed when "
     "it stops: lumiroll desktop settings opens the app found there."},
    {"DEVICE/var/run/lumiroll/home-screen.lock", "Held by the home-screen host of the device while it runs."},
};

// What people run first, each with what it does.
constexpr const char* kExamples[][2] = {
    {"lumiroll demo", "A sample device with two albums: open the address it prints; Ctrl-C ends it and removes it."},
    {"lumiroll demo --script", "The same device through the simulator, told in plain lines."},
    {"lumiroll service enable", "Lumiroll on your desktop from now on and at each login (a systemd user session)."},
    {"lumiroll desktop settings", "Opens the Settings page for your device (what the menu entry runs)."},
    {"lumiroll lock && lumiroll status --text", "Switches the wallpapers of the running host, then shows them."},
    {"lumiroll check --root ~/.local/share/lumiroll/device --json",
     "Looks over your device's settings and albums for mistakes, as JSON."},
    {"lumiroll sample-photos /tmp/photos Travel=3,Family=2", "Writes two albums of generated photos."},
};

// The exit statuses, each command's own first.
constexpr const char* kExitStatuses[][2] = {
    {"0", "The command did what it was asked (check: found nothing)."},
    {"1",
     "It could not: a host that cannot start, no host running, a write that failed, a Settings app that cannot be "
     "opened; check: it found something."},
    {"2", "A mistake on the command line (an unknown command or option, a missing argument) or in a script."},
    {"3", "service status: no home-screen host runs for the user's device (as systemctl status says of a unit "
          "that is not running); with a systemd user manager, service passes on systemctl's own status."},
};

// Pairs of name and meaning, each written as one .TP entry in this order. Both halves go through
// roffText, so they are plain text without roff escapes.
constexpr const char* kEnvironment[][2] = {
    {"XDG_DATA_HOME", "Where the user's device root lives (default ~/.local/share)."},
    {"XDG_CONFIG_HOME",
     "Where user-dirs.dirs names the pictures folder, whose subfolders are the albums, and where kscreenlockerrc is "
     "(default ~/.config)."},
    {"XDG_CURRENT_DESKTOP", "Which desktop --desktop auto shows the wallpapers on (GNOME and its kin, or KDE)."},
    {"DBUS_SESSION_BUS_ADDRESS",
     "The session bus: the home-screen host's control object, the notifications between processes, and the desktop's "
     "services are reached there."},
    {"HOME", "The default of the folders above."},
    {"LUMIROLL_IMAGE_THREADS", "How many threads blur and resize an image (default: the processors, up to a limit)."},
};

std::string bold(std::string_view text) { return "\\fB" + roffText(text) + "\\fR"; }

// Help text as roff: what the help marks as code (`lumiroll keys`) in bold, without the marks.
std::string roffProse(std::string_view text) {
  // Escaping comes before the backticks are replaced, or the inserted font changes would be
  // escaped as well. Each pass replaces the first backtick left, so the search ends when none
  // remain, and open tells whether it starts or ends the bold: `a` b becomes \fBa\fR b.
  std::string out = roffText(text);
  bool open = false;
  for (std::size_t at; (at = out.find('`')) != std::string::npos; open = !open) out.replace(at, 1, open ? "\\fR" : "\\fB");
  // Without this, an unpaired backtick would leave the text after it bold too.
  if (open) out += "\\fR";
  return out;
}

// "sim --root DIR [--photos DIR] < script": the command in bold, its arguments as they are.
std::string synopsisLine(const DocumentedCommand& c) {
  // Both texts start with "usage: lumiroll ", so find gives 7 and the cut drops "usage: ". A usage
  // without "lumiroll " would make substr throw.
  std::string line = c.line ? usage(*c.line) : "usage: lumiroll " + c.name;
  line = line.substr(line.find("lumiroll "));
  return ".B " + roffText(line) + "\n";
}

// The further help, a paragraph at a time: prose is filled to the reader's width; a paragraph with
// indented lines (script commands, examples) keeps its lines as they are.
void addDetails(std::string& page, const std::string& details) {
  std::size_t start = 0;
  while (start < details.size()) {
    std::size_t end = details.find("\n\n", start);
    if (end == std::string::npos) end = details.size();
    const std::string paragraph = details.substr(start, end - start);
    // For the last paragraph end is the size of the text, so start passes it and the loop ends.
    start = end + 2;
    // Longer runs of blank lines yield empty paragraphs; skipping them also guarantees that
    // paragraph[0] below exists.
    if (paragraph.find_first_not_of('\n') == std::string::npos) continue;
    // One indented line is enough to keep the whole paragraph as laid out: between .nf and .fi
    // roff leaves the line breaks alone, where it would otherwise join the lines.
    const bool laidOut = paragraph[0] == ' ' || paragraph.find("\n ") != std::string::npos;
    page += laidOut ? ".PP\n.nf\n" + roffProse(paragraph) + "\n.fi\n" : ".PP\n" + roffProse(paragraph) + "\n";
  }
}

void addCommand(std::string& page, const DocumentedCommand& c) {
  // .br ends the output line, without which the summary would run on after the synopsis.
  page += ".SS " + roffText(c.name) + "\n" + synopsisLine(c) + ".br\n" + roffProse(c.summary) + "\n";
  if (!c.line) return;
  for (const Option& o : c.line->options) {
    // .TP takes the next input line as the tag and indents what follows, so the option and its
    // value name must share one line, with the help on the next.
    page += ".TP\n" + bold(o.name);
    if (!o.valueName.empty()) page += " \\fI" + roffText(o.valueName) + "\\fR";
    // roffProse drops the help's trailing newlines, so the note on repeats continues its last
    // line.
    page += "\n" + roffProse(o.help) + (o.repeatable ? " (may be given more than once)" : "") + "\n";
  }
  addDetails(page, c.line->details);
}

}  // namespace

// Goes through the text once, so an escape it adds is not escaped again. The start of the text
// counts as a line start even when the caller puts it in mid-line; the \& added there has no
// width. For example, "-a" followed by a line ".b" gives "\-a" and "\&.b".
std::string roffText(std::string_view text) {
  std::string out;
  bool lineStart = true;
  for (char ch : text) {
    // This needs lineStart as the previous character left it, so it stands before the update.
    // Without the \& roff would read the line as a request instead of printing it.
    if (lineStart && (ch == '.' || ch == '\'')) out += "\\&";
    lineStart = ch == '\n';
    if (ch == '\\') {
      out += "\\e";
    } else if (ch == '-') {
      out += "\\-";
    } else {
      out += ch;
    }
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  // With the trailing newlines gone, callers can add exactly one of their own and leave no blank
  // line, which roff would show as a gap.
  return out;
}

// After the title line, .nh turns hyphenation off and .ad l aligns text on the left only, so words
// are not broken at line ends and spaces are not stretched.
std::string manualPage(std::span<const DocumentedCommand> commands, std::string_view version, std::string_view date) {
  std::string page = ".TH LUMIROLL 1 \"" + roffText(date) + "\" \"lumiroll " + roffText(version) +
                     "\" \"User Commands\"\n.nh\n.ad l\n";
  // This block is already roff, with minus signs and fonts written by hand, and must not pass
  // through roffText. A literal minus added here needs its own \-.
  page +=
      ".SH NAME\nlumiroll \\- wallpapers from your photo albums, switched when the screen locks\n"
      ".SH SYNOPSIS\n.B lumiroll\n.I COMMAND\n.RI [ ARGS ]\n.br\n.B lumiroll \\-\\-help\n.br\n"
      ".B lumiroll \\-\\-version\n"
      ".SH DESCRIPTION\n"
      "Lumiroll takes the photos of one album for the lock screen and one for the home screen, one after another or "
      "in random order, and makes them the wallpapers: each time the screen locks (Lumiroll mode), or on a "
      "repeating interval and at moments of the day (Tempovue mode), blurred when asked.\n"
      ".PP\n"
      "A device root (\\fIDIR\\fR of \\fB\\-\\-root\\fR) stands for the device's /: the preferences file, the tweak "
      "library, the settings bundle, the photo albums (var/mobile/Media/Albums/ALBUM/PHOTO) and the saved "
      "wallpapers all live under it. On a Linux desktop, \\fBlumiroll springboard\\fR shows the wallpapers as the "
      "desktop background and on the lock screen; its albums are the subfolders of the pictures folder.\n"
      ".PP\n"
      "Options take \\fB\\-\\-flag value\\fR or \\fB\\-\\-flag=value\\fR; booleans are true/false, on/off, yes/no "
      "or 1/0. Every command takes \\fB\\-\\-help\\fR.\n"
      ".SH COMMANDS\n";
  for (const DocumentedCommand& c : commands) addCommand(page, c);
  page += ".SH FILES\n";
  // The path becomes the tag in italics, with the description indented under it; the tables below
  // use bold tags.
  for (const auto& [file, what] : kFiles) page += ".TP\n.I " + roffText(file) + "\n" + roffText(what) + "\n";
  page += ".SH ENVIRONMENT\n";
  for (const auto& [name, what] : kEnvironment) page += ".TP\n.B " + roffText(name) + "\n" + roffText(what) + "\n";
  page += ".SH EXIT STATUS\n";
  for (const auto& [status, what] : kExitStatuses) page += ".TP\n.B " + roffText(status) + "\n" + roffText(what) + "\n";
  page += ".SH EXAMPLES\n";
  for (const auto& [command, what] : kExamples) page += ".TP\n.B " + roffText(command) + "\n" + roffText(what) + "\n";
  // .BR alternates bold and roman, so the page name is bold and its section number plain.
  page +=
      ".SH SEE ALSO\n"
      ".BR systemctl (1),\n"
      ".BR journalctl (1)\n";
  return page;
}

}  // namespace hosts
