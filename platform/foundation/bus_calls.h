// Asynchronous method calls on a D-Bus connection, answered on the main loop, and the questions
// every peer check asks of the bus itself: who owns a name, and which user and process are behind
// one. Nothing here waits: each answer comes later as a callback on `context`, so a peer that hangs
// costs its own call (up to its timeout), never the loop.
//
// Main thread only. A callback never runs after its BusCalls is gone: the calls in flight are
// cancelled then.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/foundation/session_bus.h"

// GLib's own declarations, repeated so that this header needs no GLib include.
typedef struct _GDBusConnection GDBusConnection;
typedef struct _GMainContext GMainContext;
typedef struct _GVariant GVariant;

namespace foundation {

// A name's owner as the bus tells it.
struct BusPeer {
  std::string name;                // its unique name (":1.42")
  std::optional<std::uint32_t> uid;  // none when the bus cannot tell (it left meanwhile)
  std::optional<std::uint32_t> pid;
  // "a process of uid 1001 (pid 4711)", for a message.
  std::string description() const;
};

class BusCalls {
 public:
  // The longest any call waits by default: a peer that answers at all answers well within it.
  static constexpr std::chrono::milliseconds kDefaultTimeout{5000};

  // Calls on `connection`, answered on `context` (the main loop's). The connection is held until
  // the object is gone.
  BusCalls(GDBusConnection* connection, GMainContext* context);
  explicit BusCalls(SessionBus& bus) : BusCalls(bus.connection(), bus.context()) {}
  ~BusCalls();
  BusCalls(const BusCalls&) = delete;
  BusCalls& operator=(const BusCalls&) = delete;

  struct Call {
    std::string destination;  // a well-known or unique name
    std::string path;
    std::string interface;
    std::string method;
    GVariant* arguments = nullptr;  // a tuple, taken (floating references are sunk); none: no arguments
    const char* replyType = nullptr;  // a tuple type the reply must have ("(b)"); none: any
    std::chrono::milliseconds timeout = kDefaultTimeout;
  };
  // The reply or, on failure, no value with the D-Bus error's name
  // ("org.freedesktop.DBus.Error.ServiceUnknown"; empty for a local failure such as a timeout, then
  // `timedOut` is set) and its message. Never started on the bus's behalf: no auto-start.
  struct Reply {
    Reply() = default;
    Reply(GVariant* value, void* error);  // takes both (a GError*)
    Reply(Reply&& other) noexcept;
    Reply& operator=(Reply&& other) noexcept;
    ~Reply();
    GVariant* value = nullptr;  // owned by the reply
    std::string errorName;
    std::string errorMessage;
    bool timedOut = false;
  };
  void call(Call call, std::function<void(const Reply&)> done);

  // The bus's own answers, none when it has none (no owner; a name that has left).
  void owner(const std::string& name, std::function<void(std::optional<std::string> unique)> done);
  void user(const std::string& name, std::function<void(std::optional<std::uint32_t> uid)> done);
  void process(const std::string& name, std::function<void(std::optional<std::uint32_t> pid)> done);

  GDBusConnection* connection() const { return connection_; }

  struct Link;  // what calls in flight hold of the object

 private:
  void askNumber(const char* method, const std::string& name, std::function<void(std::optional<std::uint32_t>)> done);

  GDBusConnection* connection_;
  GMainContext* context_;
  std::shared_ptr<Link> link_;
};

// The same questions asked while the caller waits, for the code that runs before a main loop serves
// or where none does (a command line's one call, a host taking its name at start): each blocks for
// at most `timeout`.
BusCalls::Reply busCallNow(GDBusConnection* connection, BusCalls::Call call);
std::optional<std::string> busOwnerNow(GDBusConnection* connection, const std::string& name,
                                       std::chrono::milliseconds timeout = BusCalls::kDefaultTimeout);
std::optional<BusPeer> busHolderNow(GDBusConnection* connection, const std::string& name,
                                    std::chrono::milliseconds timeout = BusCalls::kDefaultTimeout);

}  // namespace foundation
