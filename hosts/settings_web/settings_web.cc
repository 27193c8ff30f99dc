#include "hosts/settings_web/settings_web.h"

#include <glib.h>
#include <signal.h>

#include <ostream>
#include <sstream>

#include "hosts/command_line/standard_options.h"
#include "hosts/notify_bridge/notify_center_on_bus.h"
#include "hosts/settings_web/address_file.h"
#include "hosts/settings_web/bus_device_control.h"
#include "hosts/settings_web/settings_web_host.h"
#include "platform/foundation/glib_run_loop.h"
#include "platform/foundation/notifications.h"
#include "platform/foundation/signal_watch.h"

namespace hosts::web {

CommandLine settingsWebCommandLine(SettingsWebOptions& o) {
  CommandLine line{std::string(kSubcommand.name), std::string(kSubcommand.summary)};
  line.options = {rootOption(o.app.root), photosOption(o.app.photos),
                  {"--listen", "HOST:PORT", "the address to serve on, by default 127.0.0.1:7420 (loopback only)",
                   [&o](const std::string& v) -> std::optional<std::string> {
                     std::string why;
                     auto address = parseListenAddress(v, &why);
                     if (!address) return why;
                     o.listen = *address;
                     o.listenGiven = true;
                     return std::nullopt;
                   }},
                  screenOption(o.app.screen, 100000), settings_app::canOpenOption(o.app.canOpen)};
  line.details = "Open the address it prints in a browser; Ctrl-C ends it.";
  return line;
}

int runSettingsWeb(const SettingsWebOptions& options, std::ostream& out, std::ostream& err) {
  // Every descriptor the system allows: the server keeps its connections well below the limit.
  raiseDescriptorLimit();
  foundation::GlibRunLoop loop;
  // libsoup attaches each new connection to the thread's default context: it must be the loop's.
  g_main_context_push_thread_default(loop.context());
  struct PopContext {
    GMainContext* context;
    ~PopContext() { g_main_context_pop_thread_default(context); }
  } pop{loop.context()};
  foundation::DarwinNotifyCenter darwin(loop);
  EventStream events(out, [&loop] { return loop.now(); });
  // Processes name the device by its canonical root, which needs the folder to exist.
  std::error_code made;
  std::filesystem::create_directories(options.app.root, made);
  // The pages' notifications reach the home-screen host over the session bus.
  std::string why;
  std::unique_ptr<foundation::SessionBus> bus = foundation::SessionBus::connect(loop.context(), "", &why);
  std::unique_ptr<control::NotifyCenterOnBus> joined;
  if (bus) {
    joined = control::NotifyCenterOnBus::over(darwin, *bus, options.app.root);
  } else {
    err << "lumiroll settings: warning: " << why << "; the home-screen host will not hear this app's changes\n";
  }
  if (options.listenGiven && !options.listen.isLoopback()) {
    err << "lumiroll settings: warning: listening on " << options.listen.authority()
        << ", not on loopback: other machines can reach this Settings app\n";
  }
  // The device view reaches the home-screen host of the same root through its control object.
  std::unique_ptr<BusDeviceControl> device;
  if (bus) device = std::make_unique<BusDeviceControl>(*bus, options.app.root, options.deviceDeadline);
  SettingsWebHost host(options, loop, darwin, events, device.get());
  if (auto failure = host.start()) {
    err << "lumiroll settings: " << *failure << '\n';
    return 1;
  }
  // The address carries the token: only who can read this output opens the app.
  const std::string url = host.openingAddress();
  // The very address printed, for the menu entry to find this app by (never logged: see address_file.h);
  // written before the address is printed, so whoever hears the app is up finds its file too.
  std::unique_ptr<PublishedAddress> published;
  if (const auto folder = addressFolder()) {
    published = PublishedAddress::publish(*folder, options.app.root, url, &why);
    if (!published) err << "lumiroll settings: warning: the menu entry will not find this app: " << why << '\n';
  }
  events.emit("listening", {{"url", url}});
  out.flush();
  foundation::SignalWatch onInterrupt(loop, SIGINT, [&loop] { loop.quit(); });
  foundation::SignalWatch onTerminate(loop, SIGTERM, [&loop] { loop.quit(); });
  loop.run();
  return 0;
}

}  // namespace hosts::web
