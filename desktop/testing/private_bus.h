// For tests: a private D-Bus bus (the platform's own dbus-daemon, stopped with the object), and a
// thread that runs fake desktop services, so that a test's blocking calls to them are answered.
#pragma once

#include <gio/gio.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "desktop/common/gio_ref.h"
#include "platform/foundation/bus_daemon.h"

namespace desktop::testing {

class PrivateBus {
 public:
  // Starts the daemon; address() is empty when it could not start.
  PrivateBus();
  // A bus started elsewhere (a private system bus), at `address`.
  explicit PrivateBus(std::string address) : address_(std::move(address)) {}
  ~PrivateBus();
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  const std::string& address() const { return address_; }
  // A new connection of its own to the bus; null when the bus does not answer.
  GRef<GDBusConnection> connect() const;

 private:
  std::unique_ptr<foundation::BusDaemon> daemon_;
  std::string address_;
};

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
