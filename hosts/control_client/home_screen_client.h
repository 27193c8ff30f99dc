// A client of the home-screen host's control object (control_interface.h), for the `lumiroll lock|
// unlock|legibility|activator|status` commands and the web Settings host.
//
// Main thread only. The blocking calls wait for the host's answer without running the main loop, for
// a command line that runs none; the asynchronous ones (and the events) ask nothing that blocks and
// answer on the loop of the bus's context.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/bus_calls.h"
#include "platform/foundation/session_bus.h"

namespace hosts::control {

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
  Answer answerOf(const foundation::BusCalls::Reply& reply) const;
  // Whether the owner found may be believed: a host of this user. The refusal when not.
  std::optional<std::string> refusalOf(const std::optional<foundation::BusPeer>& owner) const;
  // The owner of the host's name, asked afresh, once the bus has said it runs as this user: `done`
  // gets its unique name, or none with the reason.
  void findTrustedOwner(std::function<void(std::optional<std::string> owner, std::string refusal)> done);
  void ownerFound(std::optional<std::string> owner, const std::string& refusal);
  void callOwner(const std::string& owner, const std::string& method, std::optional<std::string> argument,
                 std::function<void(Answer)> done, bool againWhenGone);
  void heardEvent(const std::string& sender, std::string json);
  void askAboutHeld();

  foundation::SessionBus& bus_;
  std::string root_;
  std::string busName_;
  foundation::BusCalls calls_;
  std::shared_ptr<Link> link_;
  unsigned subscription_ = 0;
  std::string trusted_;  // the owner last found to be of this user
  std::vector<std::function<void(std::optional<std::string>, std::string)>> ownerWaiters_;  // while asked
  std::chrono::milliseconds timeout_ = kDefaultTimeout;
};

}  // namespace hosts::control
