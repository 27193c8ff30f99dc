// A connection of this process to the user's session bus (or to another bus by address), attached to
// the main loop's GLib context: every signal and reply it hands us arrives on the main thread.
#pragma once

#include <memory>
#include <string>

// GLib's own declarations, repeated so that this header needs no GLib include.
typedef struct _GDBusConnection GDBusConnection;
typedef struct _GMainContext GMainContext;

namespace foundation {

class SessionBus {
 public:
  // Connects to the bus at `address`, or to the session bus when it is empty. None, with the reason in
  // `error`, when no bus answers; `noneConfigured` then tells whether the session names no bus at
  // all. Called on the main thread; `context` must outlive the bus.
  static std::unique_ptr<SessionBus> connect(GMainContext* context, const std::string& address, std::string* error,
                                             bool* noneConfigured = nullptr);
  // Sends what is still queued before closing, so a process that posts and ends is heard.
  ~SessionBus();
  SessionBus(const SessionBus&) = delete;
  SessionBus& operator=(const SessionBus&) = delete;

  GDBusConnection* connection() const { return connection_; }
  GMainContext* context() const { return context_; }
  // This connection's unique name on the bus (":1.42").
  std::string uniqueName() const;

 private:
  SessionBus(GDBusConnection* connection, GMainContext* context) : connection_(connection), context_(context) {}
  GDBusConnection* connection_;
  GMainContext* context_;
};

// Makes `context` the thread's default for the lifetime of the object: GDBus delivers the signals
// subscribed and the replies asked for meanwhile there.
class ThreadDefaultContext {
 public:
  explicit ThreadDefaultContext(GMainContext* context);
  ~ThreadDefaultContext();
  ThreadDefaultContext(const ThreadDefaultContext&) = delete;
  ThreadDefaultContext& operator=(const ThreadDefaultContext&) = delete;

 private:
  GMainContext* context_;
};

}  // namespace foundation
