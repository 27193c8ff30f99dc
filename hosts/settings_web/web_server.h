// A small HTTP server on the main loop (libsoup 3): every handler runs on the loop's thread, one at
// a time, so the pages it drives stay on their main thread. It enforces the request rules of
// request_rules.h on every request, from the headers before any body is read, and gives every
// response the same protective headers.
//
// It owns its accept loop (web_admission.h: who gets a connection and for how long; this file routes
// what the connections ask), so no client can stop it serving: connections are bounded in all (below
// the descriptor limit) and per peer (off loopback, where every local user is one peer); a
// connection that has not sent a whole request within kRequestTimeoutSeconds is closed; at a bound
// the connection that has waited longest for its request makes room for the new one, and when every
// one is busy the new ones wait in the backlog; running out of descriptors pauses accepting for a
// moment, never for good; an event stream whose browser went away is closed at once. Event streams
// and file answers have bounds of their own (in all and per peer, loopback included), the oldest
// stream and the most stalled file answer making room, so ordinary requests always find a
// connection. A file is sent in pieces from disk, never held whole, at most one piece buffered for a
// slow reader.
//
// Only the user who started it gets in: a connection from another local user (its socket's owner in
// the kernel's tables, peer_user.h) is closed unanswered, and every request must prove the run's token
// (request_rules.h); a page requested without is answered 403 with where to find the address.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "hosts/settings_web/request_rules.h"
#include "platform/foundation/glib_run_loop.h"

typedef struct _GMainContext GMainContext;

namespace hosts::web {

// How long a connection may take to send a whole request, or stay idle between two.
inline constexpr int kRequestTimeoutSeconds = 10;
// How long an answer may take to be written to a client that does not read it.
inline constexpr int kAnswerTimeoutSeconds = 60;
// Connections at most, in all (fewer when the descriptor limit is low) and from one peer address.
inline constexpr std::size_t kMaxConnections = 512;
inline constexpr std::size_t kMaxConnectionsPerPeer = 256;
// Descriptors kept free of connections for the app's own files, images and bus.
inline constexpr std::size_t kReservedDescriptors = 64;
// Connections the kernel holds for us while the loop is busy.
inline constexpr int kListenBacklog = 4096;
// Event streams at most, in all and from one peer address (fewer with fewer connections): one
// browser keeps one open for all its tabs.
inline constexpr std::size_t kMaxStreams = 64;
inline constexpr std::size_t kMaxStreamsPerPeer = 16;
// File answers being sent at most, in all and to one peer address (a browser fetches six at a time).
inline constexpr std::size_t kMaxFileAnswers = 128;
inline constexpr std::size_t kMaxFileAnswersPerPeer = 32;
// The piece a file is sent in: all that is buffered for one reader.
inline constexpr std::size_t kFilePiece = 64 * 1024;

// Raises this process's soft descriptor limit to its hard one (listen reads the limit it then has).
void raiseDescriptorLimit();

struct Request {
  std::string method;
  std::string path;
  std::map<std::string, std::string> query;
  std::string body;
};

struct Response {
  int status = 200;
  std::string contentType = "application/json";
  std::string body;
  bool cache = false;  // static assets may be cached; everything else is no-store
  // In place of `body`: a regular file sent from disk in pieces (a link is not followed; 404 when it
  // cannot be opened), or bytes the handler's owner keeps, sent without a copy.
  std::filesystem::path file;
  std::shared_ptr<const std::string> shared;
};

// A plain-text error response.
Response errorResponse(int status, const std::string& reason);

class WebServer {
 public:
  using Handler = std::function<Response(const Request&)>;
  // An answer given later, on the loop's thread; once only. Harmless after the client went away.
  using Reply = std::function<void(Response)>;
  using AsyncHandler = std::function<void(const Request&, Reply)>;

  // The loop's context must be the thread's default context while the server runs: libsoup attaches
  // each new connection there. `token` is the per-run secret the pages must send with every /api/
  // request. The loop must outlive the server.
  WebServer(foundation::GlibRunLoop& loop, std::string token);
  ~WebServer();
  WebServer(const WebServer&) = delete;
  WebServer& operator=(const WebServer&) = delete;

  // Handlers for one method and exact path. A path with none is 404; a known path with another
  // method 405.
  void handle(const std::string& method, const std::string& path, Handler handler);
  // The same, answered whenever `handler` calls its reply: other requests are served meanwhile.
  void handleAsync(const std::string& method, const std::string& path, AsyncHandler handler);
  // The page answered (403) to a page request that proves no token: where to find the address.
  void setUnprovenPage(std::string html);
  // A path serving server-sent events: each GET stays open and receives every later broadcast.
  void eventStream(const std::string& path);
  // Sends `data` (one line of JSON) as event `name` to every open event stream.
  void broadcast(const std::string& name, const std::string& data);

  // Starts listening; the error text, or none. The bound address (with its real port) is then address().
  std::optional<std::string> listen(const ListenAddress& address);
  const ListenAddress& address() const { return bound_; }
  std::size_t openStreams() const;
  // File answers being sent.
  std::size_t fileAnswers() const;
  // Connections closed unanswered because another user made them.
  std::size_t refusedUsers() const;
  // Connections accepted and not yet closed.
  std::size_t openConnections() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  ListenAddress bound_;
};

// 128 random bits as hex, from the system's random source.
std::string randomToken();

}  // namespace hosts::web
