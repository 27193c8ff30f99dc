/*
 * Gives tests a throwaway dbus-daemon, a thread that serves fakes and a bounded wait. The bus
 * writes its configuration to a temporary folder, spawns the daemon and reads the address it
 * prints; without an address, connect() returns null. ServiceThread runs a main loop of its own,
 * and run() hands it work and blocks until that is done. iterateUntil() drives a different context
 * on the calling thread, so one process can hold both service and client.
 */
#include "platform/desktop/testing/private_bus.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <future>

namespace desktop::testing {
namespace fs = std::filesystem;

PrivateBus::PrivateBus() {
  char pattern[] = "/tmp/lumiroll-bus-XXXXXX";
  if (!::mkdtemp(pattern)) return;
  folder_ = pattern;
  const fs::path config = folder_ / "bus.conf";
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the daemon reads it.
  std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                           "<busconfig>\n  <type>session</type>\n  <listen>unix:dir="
                        << folder_.string()
                        << "</listen>\n  <auth>EXTERNAL</auth>\n"
                           "  <policy context=\"default\">\n"
                           "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                           "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n"
                           "  </policy>\n</busconfig>\n";
  const std::string configArg = "--config-file=" + config.string();
  gchar* argv[] = {const_cast<gchar*>("dbus-daemon"), const_cast<gchar*>(configArg.c_str()),
                   const_cast<gchar*>("--nofork"), const_cast<gchar*>("--print-address=1"), nullptr};
  GPid pid = 0;
  gint out = -1;
  // G_SPAWN_DO_NOT_REAP_CHILD keeps the daemon our own child, which the waitpid() in the
  // destructor needs.
  if (!g_spawn_async_with_pipes(nullptr, argv, nullptr,
                                static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDERR_TO_DEV_NULL), nullptr,
                                nullptr, &pid, nullptr, &out, nullptr, nullptr)) {
    return;
  }
  pid_ = pid;
  std::string line;
  // Read one byte at a time up to the newline: the daemon keeps running, so waiting for end of
  // file could block.
  char c = 0;
  while (::read(out, &c, 1) == 1 && c != '\n') line += c;
  ::close(out);
  address_ = line;
}

PrivateBus::~PrivateBus() {
  // kill() with 0 or a negative pid would address whole process groups. The daemon is waited for
  // before its folder, which holds the socket, is removed.
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  std::error_code ec;
  if (!folder_.empty()) fs::remove_all(folder_, ec);
}

GRef<GDBusConnection> PrivateBus::connect() const {
  if (address_.empty()) return nullptr;
  return GRef<GDBusConnection>(g_dbus_connection_new_for_address_sync(
      address_.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr));
}

ServiceThread::ServiceThread() : context_(g_main_context_new()), loop_(g_main_loop_new(context_, FALSE)) {
  std::promise<void> started;
  auto ready = started.get_future();
  thread_ = std::thread([this, &started] {
    g_main_context_push_thread_default(context_);
    started.set_value();
    g_main_loop_run(loop_);
    g_main_context_pop_thread_default(context_);
  });
  ready.wait();
}

ServiceThread::~ServiceThread() {
  // Quits from inside the loop: g_main_loop_run() sets the running flag itself, so a quit issued
  // before it would be lost.
  run([this] { g_main_loop_quit(loop_); });
  thread_.join();
  g_main_loop_unref(loop_);
  g_main_context_unref(context_);
}

void ServiceThread::run(const std::function<void()>& work) {
  // Lives on the caller's stack, which works because run() does not return before the work is
  // done.
  struct Call {
    const std::function<void()>* work;
    std::promise<void> done;
  } call{&work, {}};
  auto finished = call.done.get_future();
  g_main_context_invoke(
      context_,
      [](gpointer data) -> gboolean {
        auto* c = static_cast<Call*>(data);
        (*c->work)();
        // Has to be the last use of c, since the woken caller returns and its frame goes.
        c->done.set_value();
        return G_SOURCE_REMOVE;
      },
      &call);
  finished.wait();
}

bool iterateUntil(GMainContext* context, const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    // Does not block, so the deadline is noticed on an idle context too; it sleeps 2 ms only when
    // nothing was dispatched.
    if (!g_main_context_iteration(context, FALSE)) g_usleep(2000);
  }
  return true;
}

}  // namespace desktop::testing
