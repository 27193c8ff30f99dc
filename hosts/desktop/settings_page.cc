/*
 * Opens the Settings app for a device in the browser, reusing a running one when its published
 * address still answers and otherwise running one in this process. In the second case the app's
 * output passes through LineTap, which forwards it and watches for the line with the listening
 * address; that line triggers the browser. Its error output is tapped the same way, so the last
 * line can be sent as a notification. openSettingsPage then returns only when the app ends.
 */
#include "hosts/desktop/settings_page.h"

#include <gio/gio.h>
#include <unistd.h>

#include <functional>
#include <ostream>
#include <streambuf>

#include "hosts/desktop/desktop_commands.h"
#include "hosts/settings_web/address_file.h"
#include "hosts/settings_web/request_rules.h"
#include "hosts/settings_web/settings_web.h"
#include "desktop/common/xdg_places.h"
#include "platform/foundation/session_bus.h"

namespace hosts::desktop_host {
namespace fs = std::filesystem;
namespace {

constexpr const char* kPrefix = "lumiroll desktop: ";
constexpr guint kAnswerSeconds = 3;

// Hands every complete line to `line` as it passes through to `out`.
class LineTap : public std::streambuf {
 public:
  // `out` is held by reference and must outlive the tap. The callback gets each line without its
  // newline.
  LineTap(std::ostream& out, std::function<void(const std::string&)> line) : out_(out), line_(std::move(line)) {}

 protected:
  // The class sets up no put area, so each character written arrives here singly. A newline is
  // forwarded and flushed before the callback runs, so the reader sees the line before anything it
  // triggers. Text without a final newline is forwarded but never handed to the callback.
  int overflow(int c) override {
    // End-of-file carries no character to write; not_eof returns a value that does not signal
    // failure.
    if (c == traits_type::eof()) return traits_type::not_eof(c);
    out_.put(static_cast<char>(c));
    if (c == '\n') {
      out_.flush();
      line_(pending_);
      pending_.clear();
    } else {
      pending_ += static_cast<char>(c);
    }
    return c;
  }
  int sync() override {
    out_.flush();
    return 0;
  }

 private:
  std::ostream& out_;
  std::function<void(const std::string&)> line_;
  std::string pending_;
};

// Says a failure where its reader is: on standard error, and as a notification when that is no terminal.
void fail(std::ostream& err, const std::string& reason) {
  err << kPrefix << reason << '\n';
  if (!isatty(STDERR_FILENO)) notifyDesktop("Lumiroll Settings cannot open", reason);
}

// Opens the page in the user's browser. The address is never shown: it may carry the app's login token.
bool openInBrowser(const std::string& url, std::ostream& err) {
  // The address is passed as one argument without a shell, so "?" and "&" in it need no quoting.
  gchar* argv[] = {const_cast<gchar*>("xdg-open"), const_cast<gchar*>(url.c_str()), nullptr};
  GError* error = nullptr;
  if (!g_spawn_async(nullptr, argv, nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, &error)) {
    fail(err, std::string("cannot open a browser (") + error->message + "); open the address the Settings app printed");
    g_error_free(error);
    return false;
  }
  // True means that xdg-open was started; its own outcome is not awaited.
  return true;
}

}  // namespace

bool answersHttp(const std::string& url) {
  if (url.rfind("http://", 0) != 0) return false;
  const std::string authority = url.substr(7, url.find('/', 7) - 7);
  std::string why;
  const auto address = web::parseListenAddress(authority, &why);
  if (!address) return false;
  GSocketClient* client = g_socket_client_new();
  // Set before connecting, so that the socket the client creates also uses it for the write and
  // the read.
  g_socket_client_set_timeout(client, kAnswerSeconds);
  GSocketConnection* connection = g_socket_client_connect_to_host(client, address->authority().c_str(), address->port, nullptr, nullptr);
  g_object_unref(client);
  if (!connection) return false;
  // Asks for "/" without the query, so a login token is not sent along. A status that refuses the
  // request still proves that a server answers.
  const std::string request = "HEAD / HTTP/1.1\r\nHost: " + authority + "\r\nConnection: close\r\n\r\n";
  char head[16] = {};
  gsize got = 0;
  const bool answered =
      g_output_stream_write_all(g_io_stream_get_output_stream(G_IO_STREAM(connection)), request.data(), request.size(),
                                nullptr, nullptr, nullptr) &&
      g_input_stream_read_all(g_io_stream_get_input_stream(G_IO_STREAM(connection)), head, 8, &got, nullptr, nullptr) &&
      got == 8 && std::string(head, 8).rfind("HTTP/1.", 0) == 0;
  g_object_unref(connection);
  return answered;
}

bool notifyDesktop(const std::string& summary, const std::string& body) {
  std::string why;
  auto bus = foundation::SessionBus::connect(g_main_context_default(), "", &why);
  if (!bus) return false;
  GVariantBuilder actions, hints;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  // g_variant_new consumes both builders, so they need no clearing. The call waits up to 5 seconds
  // for the service's answer.
  GVariant* reply = g_dbus_connection_call_sync(
      bus->connection(), "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
      "org.freedesktop.Notifications", "Notify",
      g_variant_new("(susssasa{sv}i)", "Lumiroll", 0u, "org.lumiroll.Lumiroll", summary.c_str(), body.c_str(), &actions,
                    &hints, -1),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
  if (!reply) return false;
  g_variant_unref(reply);
  return true;
}

std::string viewAddress(const std::string& url, SettingsView view) {
  if (view == SettingsView::Settings) return url;
  // The search starts after "://", so the scheme's own slashes are not taken for the path.
  const std::size_t path = url.find('/', url.find("://") == std::string::npos ? 0 : url.find("://") + 3);
  if (path == std::string::npos) return url + "/device";
  const std::size_t end = url.find_first_of("?#", path);
  // Whatever path was there is replaced, and the text from the first "?" or "#" on is kept.
  return url.substr(0, path) + "/device" + (end == std::string::npos ? "" : url.substr(end));
}

int openSettingsPage(const fs::path& root, bool rootGiven, SettingsView view, std::ostream& out, std::ostream& err) {
  const auto folder = web::addressFolder();
  if (folder) {
    // Both conditions are needed: a published address that no longer answers leads to starting an
    // app below.
    if (auto url = web::publishedAddress(*folder, root); url && answersHttp(*url)) {
      out << kPrefix << "the Settings app already serves " << root.string() << "; opening it in the browser\n";
      out.flush();
      return openInBrowser(viewAddress(*url, view), err) ? 0 : 1;
    }
  }
  web::SettingsWebOptions options;
  options.app.root = root;
  // A root named by the caller keeps the option's default for photos.
  if (!rootGiven) options.app.photos = desktop::defaultPhotosFolder();
  options.freePortWhenBusy = true;
  bool opened = false;
  LineTap tap(out, [&opened, &err, view](const std::string& line) {
    // Only the first address opens the browser, whatever the app prints later.
    if (opened) return;
    if (auto url = listeningUrl(line)) {
      opened = true;
      // The result is not used: openInBrowser has already reported a failure, and the app goes on
      // serving.
      openInBrowser(viewAddress(*url, view), err);
    }
  });
  std::ostream tapped(&tap);
  std::string lastError;
  // Each line replaces the one before, so the notification carries the last complete one.
  LineTap errors(err, [&lastError](const std::string& line) { lastError = line; });
  std::ostream failures(&errors);
  const int status = web::runSettingsWeb(options, tapped, failures);
  // The text has already gone to `err` through the tap, so only the notification is sent here;
  // calling fail would print it twice.
  if (status != 0 && !isatty(STDERR_FILENO)) notifyDesktop("Lumiroll Settings cannot open", lastError);
  return status;
}

}  // namespace hosts::desktop_host
