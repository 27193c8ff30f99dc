// A client of the home-screen host's control object (control_interface.h), for the `lumiroll lock|
// unlock|legibility|activator|status` commands and the web Settings host.
//
// Main thread only. The blocking calls wait for the host's answer without running the main loop;
// the asynchronous ones answer on the loop of the bus's context.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <cstdint>
#include <string>

#include "platform/foundation/session_bus.h"

typedef struct _GDBusConnection GDBusConnection;

namespace hosts::control {

// The unique name owning a well-known one; the user and the process behind a bus name, as the bus
// tells them; none when it cannot.
std::optional<std::string> busOwnerOf(GDBusConnection* connection, const std::string& name);
std::optional<std::uint32_t> busUserOf(GDBusConnection* connection, const std::string& name);
std::optional<std::uint32_t> busProcessOf(GDBusConnection* connection, const std::string& name);
// "a process of uid 1001 (pid 4711)": who holds `name`, for a message.
std::string holderOf(GDBusConnection* connection, const std::string& name);

// What a call says when the host gives no answer within the client's timeout (a host stopped, or
// stuck in its work).
inline constexpr const char* kNotAnswering = "the home-screen host is not answering";

class HomeScreenClient {
 public:
  // How long a call waits for the host by default: a switch takes well under a second, and a few
  // commands may wait before it.
  static constexpr std::chrono::milliseconds kDefaultTimeout{10000};

  // Talks to the host of `root` over `bus`, which must outlive the client. Finding no host is not an
  // error here: each call says so.
  HomeScreenClient(foundation::SessionBus& bus, const std::filesystem::path& root);
  ~HomeScreenClient();
  HomeScreenClient(const HomeScreenClient&) = delete;
  HomeScreenClient& operator=(const HomeScreenClient&) = delete;

  // An answer: the error text when the call failed ("no home-screen host runs for ROOT" when none
  // does; a refusal naming the holder when the name's owner runs as another user), else the value
  // (Status()'s JSON text; empty for the others).
  struct Answer {
    std::optional<std::string> error;
    std::string value;
  };

  // The methods, waiting for the answer. Lock, unlock, legibility and activator answer once the work
  // they started has run on the host.
  Answer lock() { return call("Lock"); }
  Answer unlock() { return call("Unlock"); }
  Answer legibility() { return call("Legibility"); }
  Answer activator(const std::string& listener) { return call("Activator", listener); }
  Answer status() { return call("Status"); }
  // Asks the host to stop showing wallpapers on the desktop (see control_interface.h).
  Answer stopDesktop() { return call("StopDesktop"); }

  // The same, answered later on the main loop. A callback never runs after the client is gone.
  void callAsync(const std::string& method, std::optional<std::string> argument, std::function<void(Answer)> done);

  // Calls `listener` with each event line the host prints (its JSON text), on the main loop, until
  // the client is gone. One listener; a second call replaces it.
  void onEvent(std::function<void(const std::string& json)> listener);

  // How long each later call waits for its answer before it says kNotAnswering.
  void setTimeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }
  std::chrono::milliseconds timeout() const { return timeout_; }

  const std::string& root() const { return root_; }
  const std::string& busName() const { return busName_; }

 private:
  struct Link;
  Answer call(const std::string& method, std::optional<std::string> argument = std::nullopt);
  Answer answerOf(void* reply, void* error) const;
  // The unique name owning the host's name, once the bus has said it runs as this user; none, with
  // the reason, when nobody owns it or another user does.
  std::optional<std::string> trustedOwner(std::string* error);

  foundation::SessionBus& bus_;
  std::string root_;
  std::string busName_;
  std::shared_ptr<Link> link_;
  unsigned subscription_ = 0;
  std::string trusted_;  // the owner last found to be of this user
  std::chrono::milliseconds timeout_ = kDefaultTimeout;
};

}  // namespace hosts::control
