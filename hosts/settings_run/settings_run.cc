/*
 * Runs a settings script from a stream against the app on a virtual clock and turns the outcome
 * into an exit status. Each parsed command is dispatched by type to an apply() overload, which
 * performs one step on the page stack. A step that cannot be done comes back as a refusal, and
 * run() passes its message on to the script runner. Events go to the output stream, while errors
 * about the run go to the error stream.
 */
#include "hosts/settings_run/settings_run.h"

#include <istream>
#include <ostream>
#include <sstream>

#include "hosts/command_line/standard_options.h"
#include "hosts/device_plumbing/event_stream.h"
#include "hosts/notify_bridge/notify_center_on_bus.h"
#include "hosts/settings_app/page_dump.h"
#include "hosts/settings_app/settings_app.h"
#include "hosts/settings_run/script.h"
#include "platform/foundation/notifications.h"
#include "platform/foundation/plist.h"
#include "platform/foundation/virtual_run_loop.h"

namespace hosts::settings_run {
namespace {

using settings_app::Done;
using settings_app::PageStack;
using settings_app::SettingsApp;
using settings_app::StepOutcome;

// The app on a virtual clock, one command a script line.
class ScriptedSettingsApp {
 public:
  // Without a given clock the virtual time begins at the real present. Events are stamped from the
  // loop, so a fixed clock option makes their starting time repeatable.
  ScriptedSettingsApp(const SettingsRunOptions& o, std::ostream& out)
      : loop_(o.clock.value_or(foundation::Clock::now())),
        darwin_(loop_),
        events_(out, [this] { return loop_.now(); }),
        app_(o.app, loop_, darwin_, events_),
        root_(o.app.root),
        onBus_(o.bus) {}

  std::optional<std::string> start() {
    // Joined before the app starts, so that posts made while the bundle loads already find the
    // center on the bus. Failing to join ends the start.
    if (onBus_) {
      std::string why;
      bus_ = control::NotifyCenterOnBus::join(darwin_, root_, nullptr, &why);
      if (!bus_) return why;
    }
    if (auto failure = app_.start()) return failure;
    // Made after start() has succeeded, because the stack's root page comes from the loaded
    // bundle. Until then pages_ is null and run() must not be called.
    pages_ = app_.newPageStack();
    return std::nullopt;
  }

  // Whether a write of the preferences file failed during the script (each one was logged).
  bool writesFailed() const { return app_.failedWrites() > 0; }

  // Carries out one command; why it cannot, or none.
  std::optional<std::string> run(const Command& command) {
    // The overload is picked at compile time from the command's type; a new alternative in Command
    // does not build until it has its own apply().
    const StepOutcome done = std::visit([this](const auto& c) { return apply(c); }, command);
    if (!done) return done.refusal().message;
    return std::nullopt;
  }

 private:
  // A step on the named row of the page on top, refused when the page has no such row.
  template <typename Step>
  StepOutcome onRow(const std::string& name, Step step) {
    // The row is looked up anew for each command, on the page that is on top by then, so a row
    // from a page already left is not reused.
    const auto row = pages_->row(name);
    if (!row) return row.refusal();
    return step(*row);
  }

  StepOutcome apply(const Open& o) { return pages_->open(o.pageClass); }
  StepOutcome apply(const Tap& t) {
    return onRow(t.row, [this](const auto& row) { return pages_->tap(row); });
  }
  StepOutcome apply(const SetRow& s) {
    // Capturing by reference is enough here, since onRow calls the step before it returns.
    return onRow(s.row, [&](const auto& row) { return pages_->set(row, s.input); });
  }
  StepOutcome apply(const Pick& p) {
    return onRow(p.row, [&](const auto& row) { return pages_->pick(row, p.minutes); });
  }
  StepOutcome apply(const Delete& d) {
    return onRow(d.row, [this](const auto& row) { return pages_->remove(row); });
  }
  StepOutcome apply(const Save&) { return pages_->save(); }
  StepOutcome apply(const Back&) { return pages_->back(); }
  StepOutcome apply(const Wait&) {
    // Lets pending work finish in virtual time. A script puts `wait` before `dump` when the page
    // should show the results of that work.
    loop_.drain();
    return Done{};
  }
  StepOutcome apply(const Dump&) {
    const auto page = pages_->top();
    if (!page) return page.refusal();
    // The first star unwraps the outcome, which the check above has shown to hold a page; the
    // second reaches the page itself.
    events_.emit("page", dumpPage(**page));
    return Done{};
  }

  // Members are built in this order and destroyed in reverse: the center and the event times need
  // the loop, and the app refers to all three.
  foundation::VirtualRunLoop loop_;
  foundation::DarwinNotifyCenter darwin_;
  EventStream events_;
  SettingsApp app_;
  // The script's way through the bundle; gone before the app whose classes made its pages.
  std::unique_ptr<PageStack> pages_;
  std::filesystem::path root_;
  bool onBus_;
  // Last: gone before the center it carries.
  std::unique_ptr<control::NotifyCenterOnBus> bus_;
};

}  // namespace

// The options store what they parse directly in `o`, by reference, so `o` must outlive the
// returned command line and be read after parsing.
CommandLine settingsRunCommandLine(SettingsRunOptions& o) {
  CommandLine line{std::string(kSubcommand.name), std::string(kSubcommand.summary)};
  line.options = {rootOption(o.app.root, o.createRoot), createRootOption(o.createRoot), photosOption(o.app.photos), clockOption(o.clock), screenOption(o.app.screen, 100000),
                  settings_app::canOpenOption(o.app.canOpen),
                  {"--bus", "", "post over the session bus, to the home-screen host of the same root (default: within this run)",
                   [&o](const std::string&) -> std::optional<std::string> {
                     // The flag needs no value, so the text passed in is ignored and parsing
                     // cannot fail here.
                     o.bus = true;
                     return std::nullopt;
                   }}};
  line.input = "< script";
  line.details = scriptHelp(scriptCommands()) + R"(
With no `open` the script starts on the bundle's root page. Output: one JSON object per line: page
(from dump), notification (each Darwin post), open-url and log. Exit status 0 at the end of the script,
2 for a bad command line or a line the page cannot carry out (nothing after it runs), 1 when the
bundle cannot be installed or loaded, 3 at the end of a script during which a write of the
preferences file failed (each failure is a log event with its reason; nothing is posted for it).

example:
  { echo open LumirollSettingsGeneralListController
    printf 'set lumirollGeneralEnabled off\ndump\n'
  } | lumiroll settings-run --root ROOT
)";
  return line;
}

int runSettingsScript(const SettingsRunOptions& options, std::istream& script, std::ostream& out, std::ostream& err) {
  ScriptedSettingsApp app(options, out);
  // A failed start returns before any script line is read.
  if (auto failure = app.start()) {
    err << "lumiroll " << kSubcommand.name << ": " << *failure << '\n';
    return 1;
  }
  // The line number passed to the callback is unused here. A returned text means the command
  // failed; none means the script goes on.
  const int status =
      runScript(kSubcommand.name, script, err, parseLine, [&app](const Command& c, int) { return app.run(c); });
  // Checked only after a script that otherwise succeeded, so an earlier error keeps its own
  // status: a refused line gives 2 even if a write had failed before it.
  if (status == 0 && app.writesFailed()) {
    err << "lumiroll " << kSubcommand.name << ": a write of the preferences file failed\n";
    return 3;
  }
  return status;
}

}  // namespace hosts::settings_run
