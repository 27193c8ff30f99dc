// Who gets a connection to the web server, and for how long: the accept loop on the listening socket,
// the bounds on connections in all (below the descriptor limit) and per peer, the longest waiting
// making room, a pause when descriptors run out, the check that a local peer is the user running the
// server (peer_user.h), and the sweep of connections past their time. What a connection then asks is
// the routing's (web_server.cc); it finds the connection of a message here.
#pragma once

#include <gio/gio.h>
#include <libsoup/soup.h>

#include <chrono>
#include <cstddef>
#include <list>
#include <string>

#include "hosts/settings_web/web_server.h"
#include "platform/foundation/glib_run_loop.h"

namespace hosts::web {

// "127.0.0.1" of a peer's address.
std::string peerOf(GSocketAddress* address);

// One accepted connection, as far as the bounds care.
struct Connection {
  GSocket* socket = nullptr;  // our reference; closed by libsoup when the connection ends
  std::string peer;
  std::string key;
  gint64 since = 0;           // when it began waiting for a request, or its answer last moved
  bool answering = false;     // a whole request read, its answer not yet written
  bool stream = false;        // an event stream: open for good, closed when its browser goes
  bool closing = false;       // shut down by us; libsoup closes it on its next turn
  GSource* hangupWatch = nullptr;
  SoupServerMessage* streamMessage = nullptr;  // the event stream it carries, while it does

  bool closed() const { return g_socket_is_closed(socket); }
  // Ends it from our side: libsoup's pending read sees the end, its pending write fails, and it closes.
  void shutDown();
  // Stops watching its event stream's end.
  void stopHangupWatch();
};

class Admission {
 public:
  explicit Admission(foundation::GlibRunLoop& loop) : loop_(loop), context_(loop.context()) {}
  ~Admission();
  Admission(const Admission&) = delete;
  Admission& operator=(const Admission&) = delete;

  // Accepts on `listener` (a listening, non-blocking socket, taken over) and hands each connection
  // admitted to `server`, at most `maxConnections` open at once.
  void start(SoupServer* server, GSocket* listener, std::size_t maxConnections);

  // The open connection `msg` came on, or none.
  Connection* connectionOf(SoupServerMessage* msg);
  // Shuts the connection `msg` came on (libsoup knows no socket of connections handed to it).
  void shutDownConnectionOf(SoupServerMessage* msg);
  // The connection carrying the event stream `msg`, while it is watched.
  Connection* carrying(SoupServerMessage* msg);

  // libsoup's "request-read", "request-finished" and "request-aborted", with this as their data: a
  // connection answering has longer before it is closed, an idle one waits anew.
  static void requestRead(SoupServer*, SoupServerMessage* msg, gpointer self);
  static void requestEnded(SoupServer*, SoupServerMessage* msg, gpointer self);

  std::size_t maxConnections() const { return maxConnections_; }
  // Connections accepted and not yet closed.
  std::size_t openConnections();
  // Connections closed unanswered because another user made them.
  std::size_t refusedUsers() const { return refusedUsers_; }

 private:
  void prune();
  Connection* longestWaiting(const std::string& from, gint64 grace);
  std::size_t open(const std::string& from) const;
  bool roomInAll();
  bool roomFor(const std::string& peer);
  void holdKeepAlive();
  void startAccepting();
  void pauseAccepting(std::chrono::milliseconds pause);
  gboolean acceptReady();
  void admit(GSocket* socket);
  void sweepConnections();

  foundation::RunLoop& loop_;
  GMainContext* context_;
  SoupServer* server_ = nullptr;
  GSocket* listener_ = nullptr;
  GSource* accepting_ = nullptr;              // the listener's readiness; none while paused
  foundation::RunLoop::TimerId resume_ = 0;  // the pause's end, when all are busy or out of descriptors
  GSource* sweep_ = nullptr;                 // closes connections past their time, once a second
  std::list<Connection> connections_;
  std::size_t maxConnections_ = kMaxConnections;
  std::size_t refusedUsers_ = 0;
};

}  // namespace hosts::web
