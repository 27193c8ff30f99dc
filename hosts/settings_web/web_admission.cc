#include "hosts/settings_web/web_admission.h"

#include <gio/gunixsocketaddress.h>
#include <glib/gstdio.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <optional>

#include "hosts/settings_web/peer_user.h"

namespace hosts::web {
namespace {

// The address and port of a socket address, for the kernel's tables.
std::optional<Endpoint> endpointOf(GSocketAddress* address) {
  if (!G_IS_INET_SOCKET_ADDRESS(address)) return std::nullopt;
  GInetAddress* ip = g_inet_socket_address_get_address(G_INET_SOCKET_ADDRESS(address));
  Endpoint e;
  e.family = g_inet_address_get_family(ip) == G_SOCKET_FAMILY_IPV6 ? AF_INET6 : AF_INET;
  std::memcpy(e.address, g_inet_address_to_bytes(ip), g_inet_address_get_native_size(ip));
  e.port = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(address));
  return e;
}

bool isLoopback(GSocketAddress* address) {
  return G_IS_INET_SOCKET_ADDRESS(address) &&
         g_inet_address_get_is_loopback(g_inet_socket_address_get_address(G_INET_SOCKET_ADDRESS(address)));
}

// Whether the connection from `remote` to `local` may be served: on this machine only the user
// running the server; off it anyone (the token decides). Where the tables cannot be read, nothing
// is known and the token decides alone.
bool ownUsersOrRemote(GSocketAddress* remote, GSocketAddress* local) {
  const auto peer = endpointOf(remote);
  const auto server = endpointOf(local);
  if (!peer || !server) return false;
  const PeerUser user = peerUser(*peer, *server);
  if (const auto* found = std::get_if<PeerFound>(&user)) return found->uid == geteuid();
  // Not in the tables: another machine, unless it came over loopback (then it is already gone).
  if (std::holds_alternative<PeerNotFound>(user)) return !isLoopback(local);
  return true;
}

// "127.0.0.1 port 4711": the one connection.
std::string connectionKey(GSocketAddress* address) {
  if (!G_IS_INET_SOCKET_ADDRESS(address)) return "?";
  return peerOf(address) + " port " + std::to_string(g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(address)));
}

gint64 now() { return g_get_monotonic_time(); }
constexpr gint64 kSecond = G_USEC_PER_SEC;
// What a new connection has to send its request before it may be closed to make room.
constexpr gint64 kGrace = kSecond / 5;

void forget(Connection& c) {
  c.stopHangupWatch();
  g_object_unref(c.socket);
}

}  // namespace

std::string peerOf(GSocketAddress* address) {
  if (!G_IS_INET_SOCKET_ADDRESS(address)) return "?";
  gchar* text = g_inet_address_to_string(g_inet_socket_address_get_address(G_INET_SOCKET_ADDRESS(address)));
  std::string peer = text;
  g_free(text);
  return peer;
}

void Connection::shutDown() {
  if (closing) return;
  closing = true;
  g_socket_shutdown(socket, TRUE, TRUE, nullptr);
}

void Connection::stopHangupWatch() {
  if (!hangupWatch) return;
  g_source_destroy(hangupWatch);
  g_source_unref(hangupWatch);
  hangupWatch = nullptr;
}

Admission::~Admission() {
  if (resume_) loop_.cancel(resume_);
  for (GSource** s : {&accepting_, &sweep_}) {
    if (*s) {
      g_source_destroy(*s);
      g_source_unref(*s);
      *s = nullptr;
    }
  }
  for (Connection& c : connections_) forget(c);
  connections_.clear();
  if (listener_) {
    g_socket_close(listener_, nullptr);
    g_object_unref(listener_);
  }
}

void Admission::start(SoupServer* server, GSocket* listener, std::size_t maxConnections) {
  server_ = server;
  listener_ = listener;
  maxConnections_ = maxConnections;
  holdKeepAlive();
  startAccepting();
  sweep_ = g_timeout_source_new_seconds(1);
  g_source_set_callback(sweep_, +[](gpointer self) -> gboolean {
    static_cast<Admission*>(self)->sweepConnections();
    return G_SOURCE_CONTINUE;
  }, this, nullptr);
  g_source_attach(sweep_, context_);
}

// Drops what libsoup has closed.
void Admission::prune() {
  for (auto it = connections_.begin(); it != connections_.end();) {
    if (it->closed()) {
      forget(*it);
      it = connections_.erase(it);
    } else {
      ++it;
    }
  }
}

Connection* Admission::connectionOf(SoupServerMessage* msg) {
  const std::string key = connectionKey(soup_server_message_get_remote_address(msg));
  for (Connection& c : connections_) {
    if (c.key == key && !c.closed()) return &c;
  }
  return nullptr;
}

void Admission::shutDownConnectionOf(SoupServerMessage* msg) {
  if (Connection* c = connectionOf(msg)) c->shutDown();
}

Connection* Admission::carrying(SoupServerMessage* msg) {
  for (Connection& c : connections_) {
    if (c.streamMessage == msg && c.hangupWatch) return &c;
  }
  return nullptr;
}

std::size_t Admission::openConnections() {
  prune();
  return connections_.size();
}

// The connection that has waited longest for its request, among those `from` the peer (any when
// empty) that have had `grace` to send it; none when every one is answering, streaming or new.
Connection* Admission::longestWaiting(const std::string& from, gint64 grace) {
  Connection* oldest = nullptr;
  const gint64 t = now();
  for (Connection& c : connections_) {
    if (c.closing || c.answering || c.stream || (!from.empty() && c.peer != from)) continue;
    if (t - c.since < grace) continue;
    if (!oldest || c.since < oldest->since) oldest = &c;
  }
  return oldest;
}

std::size_t Admission::open(const std::string& from) const {
  std::size_t n = 0;
  for (const Connection& c : connections_) n += !c.closing && (from.empty() || c.peer == from);
  return n;
}

// Room for one more connection: at the bound, the one waiting longest for its request (a moment
// at least) gives way. False when none can yet.
bool Admission::roomInAll() {
  prune();
  if (open("") < maxConnections_) return true;
  Connection* c = longestWaiting("", kGrace);
  if (!c) return false;
  c->shutDown();
  return true;
}

// The same for one peer. On loopback every local user is the same peer, so there only the bound in
// all holds, with its room made by the longest waiting.
bool Admission::roomFor(const std::string& peer) {
  if (peer.starts_with("127.") || peer == "::1") return true;
  if (open(peer) < kMaxConnectionsPerPeer) return true;
  Connection* c = longestWaiting(peer, kGrace);
  if (!c) return false;
  c->shutDown();
  return true;
}

// libsoup keeps a connection open for its next request only while it has a listener of its own;
// ours it does not know. So it gets one nobody can reach: a local socket whose name is gone.
void Admission::holdKeepAlive() {
  gchar* folder = g_dir_make_tmp("lumiroll-web-XXXXXX", nullptr);
  if (!folder) return;
  const std::string path = std::string(folder) + "/unreachable";
  GSocketAddress* address = g_unix_socket_address_new(path.c_str());
  GSocket* socket = g_socket_new(G_SOCKET_FAMILY_UNIX, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_DEFAULT, nullptr);
  if (socket && g_socket_bind(socket, address, FALSE, nullptr) && g_socket_listen(socket, nullptr)) {
    soup_server_listen_socket(server_, socket, static_cast<SoupServerListenOptions>(0), nullptr);
  }
  g_unlink(path.c_str());
  g_rmdir(folder);
  if (socket) g_object_unref(socket);
  g_object_unref(address);
  g_free(folder);
}

void Admission::startAccepting() {
  accepting_ = g_socket_create_source(listener_, G_IO_IN, nullptr);
  g_source_set_callback(accepting_, G_SOURCE_FUNC(+[](GSocket*, GIOCondition, gpointer self) -> gboolean {
                          return static_cast<Admission*>(self)->acceptReady();
                        }),
                        this, nullptr);
  g_source_attach(accepting_, context_);
}

// Stops accepting for `milliseconds`: the pending connections wait in the backlog meanwhile.
void Admission::pauseAccepting(std::chrono::milliseconds pause) {
  g_source_unref(accepting_);
  accepting_ = nullptr;
  resume_ = loop_.scheduleAfter(pause, [this] {
    resume_ = 0;
    startAccepting();
  });
}

gboolean Admission::acceptReady() {
  // A few at a time, so the requests of those accepted are read between batches.
  for (int i = 0; i < 32; ++i) {
    if (!roomInAll()) {
      // Every connection is busy or new: the next ones wait until one frees.
      pauseAccepting(std::chrono::milliseconds(20));
      return G_SOURCE_REMOVE;
    }
    GError* error = nullptr;
    GSocket* socket = g_socket_accept(listener_, nullptr, &error);
    if (!socket) {
      const bool outOfDescriptors = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TOO_MANY_OPEN_FILES);
      const bool wouldBlock = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK);
      g_error_free(error);
      if (outOfDescriptors) {
        // Other files took the room: the longest waiting gives way, and accepting goes on once
        // libsoup has let it go.
        if (Connection* c = longestWaiting("", 0)) c->shutDown();
        pauseAccepting(std::chrono::milliseconds(50));
        return G_SOURCE_REMOVE;
      }
      if (wouldBlock) break;
      continue;  // a connection reset before it was taken, and the like
    }
    admit(socket);
  }
  return G_SOURCE_CONTINUE;
}

void Admission::admit(GSocket* socket) {
  GSocketAddress* remote = g_socket_get_remote_address(socket, nullptr);
  GSocketAddress* local = g_socket_get_local_address(socket, nullptr);
  const std::string peer = remote ? peerOf(remote) : "?";
  const bool allowed = remote && local && ownUsersOrRemote(remote, local);
  refusedUsers_ += remote && local && !allowed;
  if (allowed && roomFor(peer)) {
    GSocketConnection* stream = g_socket_connection_factory_create_connection(socket);
    // Known before libsoup takes it: it may read the request, and run the handlers, at once.
    connections_.push_back(Connection{G_SOCKET(g_object_ref(socket)), peer, connectionKey(remote), now()});
    // libsoup attaches the connection to the thread's default context.
    g_main_context_push_thread_default(context_);
    const bool taken = soup_server_accept_iostream(server_, G_IO_STREAM(stream), local, remote, nullptr);
    g_main_context_pop_thread_default(context_);
    if (!taken) {
      forget(connections_.back());
      connections_.pop_back();
      g_socket_close(socket, nullptr);
    }
    g_object_unref(stream);
  } else {
    g_socket_close(socket, nullptr);
  }
  if (remote) g_object_unref(remote);
  if (local) g_object_unref(local);
  g_object_unref(socket);
}

// Closes the connections past their time.
void Admission::sweepConnections() {
  prune();
  const gint64 t = now();
  for (Connection& c : connections_) {
    if (c.closing || c.stream) continue;
    const gint64 limit = (c.answering ? kAnswerTimeoutSeconds : kRequestTimeoutSeconds) * kSecond;
    if (t - c.since > limit) c.shutDown();
  }
}

void Admission::requestRead(SoupServer*, SoupServerMessage* msg, gpointer self) {
  if (Connection* c = static_cast<Admission*>(self)->connectionOf(msg)) {
    c->answering = true;
    c->since = now();
  }
}

void Admission::requestEnded(SoupServer*, SoupServerMessage* msg, gpointer self) {
  if (Connection* c = static_cast<Admission*>(self)->connectionOf(msg)) {
    c->answering = false;
    c->since = now();  // idle from now on, until its next request
  }
}

}  // namespace hosts::web
