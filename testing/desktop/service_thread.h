// For the desktop's tests: a thread that runs fake desktop services, so that a test's blocking calls
// to them are answered, and connections of the desktop's kind to a private bus.
#pragma once

#include <gio/gio.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "desktop/common/gio_ref.h"
#include "testing/private_bus.h"

namespace desktop::testing {

// A new connection of its own to the bus; null when the bus does not answer.
GRef<GDBusConnection> connect(const test_support::PrivateBus& bus);

// A thread with its own main context, where fake services live and answer.
class ServiceThread {
 public:
  ServiceThread();
  ~ServiceThread();
  ServiceThread(const ServiceThread&) = delete;
  ServiceThread& operator=(const ServiceThread&) = delete;

  // Runs `work` on the thread, with its context the thread default, and waits for it.
  void run(const std::function<void()>& work);

 private:
  GMainContext* context_;
  GMainLoop* loop_;
  std::thread thread_;
};

// Iterates `context` until `done` holds or `timeout` passes; returns whether `done` holds.
bool iterateUntil(GMainContext* context, const std::function<bool()>& done,
                  std::chrono::milliseconds timeout = std::chrono::seconds(10));

}  // namespace desktop::testing
