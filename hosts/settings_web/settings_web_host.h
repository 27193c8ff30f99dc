// The Settings web host's server and the app it drives (routes in settings_web.h), on a GLib loop
// that the caller runs.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "hosts/device_plumbing/event_stream.h"
#include "hosts/settings_app/settings_app.h"
#include "hosts/settings_web/device_control.h"
#include "hosts/settings_web/file_change_watch.h"
#include "hosts/settings_web/photo_thumbnails.h"
#include "hosts/settings_web/recent_wallpapers.h"
#include "hosts/settings_web/refusal.h"
#include "hosts/settings_web/settings_web.h"
#include "hosts/settings_web/tab_sessions.h"
#include "hosts/settings_web/web_server.h"
#include "platform/foundation/glib_run_loop.h"

namespace hosts::web {

class SettingsWebHost {
 public:
  ~SettingsWebHost() { *alive_ = nullptr; }
  // `device` may be null: the device view then says that no home-screen host can be reached.
  SettingsWebHost(const SettingsWebOptions& options, foundation::GlibRunLoop& loop,
                  foundation::DarwinNotifyCenter& darwin, EventStream& events, DeviceControl* device);

  // Loads the bundle and starts listening; the error text, or none.
  std::optional<std::string> start();
  const ListenAddress& address() const { return server_.address(); }
  // The address to open, with the run's token: what the host prints, and the one place it is made.
  std::string openingAddress() const { return web::openingAddress(server_.address(), token_); }
  const std::string& token() const { return token_; }
  settings_app::SettingsApp& app() { return app_; }
  std::size_t tabs() const { return tabs_.size(); }

 private:
  Response page(const Request& request);
  Response act(const Request& request);
  void deviceRequest(const Request& request, WebServer::Reply reply);
  Response shell(const std::string& asset);
  Response wallpaper(std::string_view file);
  void photo(const Request& request, WebServer::Reply reply);
  // The file of a library photo, by its album's name and its file name; none when there is none.
  std::optional<std::filesystem::path> photoFile(const std::string& album, const std::string& name);
  Response recentWallpaper(const Request& request);

  // The session of the tab the request body names, or why the body names none.
  std::variant<TabSession*, Refused> tabOf(const Json& body);
  // Brings the tab's navigation stack to the page reached by tapping `path`'s rows from the root;
  // stops at the last step that opens a page. Returns the path reached, or the page stack's refusal.
  std::variant<std::vector<std::string>, Refused> navigate(TabSession& tab, const std::vector<std::string>& path);
  // The reply to a page or an action: {"page": the tab's page with its "revision", "open": a URL the
  // action opened}, as a JSON answer; refused when the tab has no page open.
  Response reply(TabSession& tab);

  SettingsWebOptions options_;
  foundation::GlibRunLoop& loop_;
  std::string token_;
  settings_app::SettingsApp app_;
  WebServer server_;
  DeviceControl* device_;
  TabSessions tabs_;
  RecentWallpapers recent_;
  PhotoThumbnails thumbnails_;
  std::unique_ptr<FileChangeWatch> preferencesWatch_;
  std::optional<std::string> opened_;  // a URL the last action opened
  // Answers to device requests that arrive after the host is gone reach nothing.
  std::shared_ptr<SettingsWebHost*> alive_ = std::make_shared<SettingsWebHost*>(this);
};

}  // namespace hosts::web
