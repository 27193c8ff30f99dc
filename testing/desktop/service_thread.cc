/*
 * Runs a GLib main loop on a thread of its own, so that services registered there can answer while
 * the test's thread blocks in a call. Work is handed over through the loop's context, and the
 * caller waits on a promise until it is done. For clients living on the test's own thread, a
 * polling helper iterates their context.
 */
#include "testing/desktop/service_thread.h"

#include <future>

namespace desktop::testing {

GRef<GDBusConnection> connect(const test_support::PrivateBus& bus) {
  if (bus.address().empty()) return nullptr;
  return GRef<GDBusConnection>(g_dbus_connection_new_for_address_sync(
      bus.address().c_str(),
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
  // Quitting from inside the loop proves that it is running; a quit before g_main_loop_run would
  // be lost and the join would hang.
  run([this] { g_main_loop_quit(loop_); });
  thread_.join();
  g_main_loop_unref(loop_);
  g_main_context_unref(context_);
}

void ServiceThread::run(const std::function<void()>& work) {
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
    // Iterating without blocking keeps the deadline checked even when no event arrives.
    if (!g_main_context_iteration(context, FALSE)) g_usleep(2000);
  }
  return true;
}

}  // namespace desktop::testing
