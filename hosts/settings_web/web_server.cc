#include "hosts/settings_web/web_server.h"

#include <fcntl.h>
#include <gio/gunixsocketaddress.h>
#include <glib/gstdio.h>
#include <libsoup/soup.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <list>
#include <set>
#include <vector>

#include "hosts/settings_web/peer_user.h"
#include "hosts/settings_web/port_holder.h"

namespace hosts::web {
namespace {

// What every response says: no script or style but this server's own files, nothing framed, no
// referrer, no guessing of types.
constexpr const char* kContentSecurityPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; connect-src 'self'; "
    "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

void protect(SoupServerMessage* msg, bool cache) {
  SoupMessageHeaders* h = soup_server_message_get_response_headers(msg);
  soup_message_headers_replace(h, "Content-Security-Policy", kContentSecurityPolicy);
  soup_message_headers_replace(h, "X-Content-Type-Options", "nosniff");
  soup_message_headers_replace(h, "Referrer-Policy", "no-referrer");
  soup_message_headers_replace(h, "X-Frame-Options", "DENY");
  soup_message_headers_replace(h, "Cache-Control", cache ? "max-age=300" : "no-store");
}

void respond(SoupServerMessage* msg, const Response& r) {
  soup_server_message_set_status(msg, static_cast<guint>(r.status), nullptr);
  if (r.shared) {
    // The bytes stay with their keeper: the answer holds a reference, not a copy.
    auto* keep = new std::shared_ptr<const std::string>(r.shared);
    GBytes* bytes = g_bytes_new_with_free_func((*keep)->data(), (*keep)->size(),
                                               [](gpointer k) { delete static_cast<std::shared_ptr<const std::string>*>(k); }, keep);
    soup_server_message_set_response(msg, r.contentType.c_str(), SOUP_MEMORY_STATIC, nullptr, 0);
    soup_message_body_append_bytes(soup_server_message_get_response_body(msg), bytes);
    g_bytes_unref(bytes);
  } else {
    soup_server_message_set_response(msg, r.contentType.c_str(), SOUP_MEMORY_COPY, r.body.data(), r.body.size());
  }
  protect(msg, r.cache);
}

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

std::optional<std::string> header(SoupMessageHeaders* h, const char* name) {
  const char* v = soup_message_headers_get_one(h, name);
  return v ? std::optional<std::string>(v) : std::nullopt;
}

HeaderLines headerLines(SoupMessageHeaders* h) {
  HeaderLines lines;
  soup_message_headers_foreach(
      h, [](const char* name, const char* value, gpointer into) {
        static_cast<HeaderLines*>(into)->emplace_back(name, value);
      },
      &lines);
  return lines;
}

// "127.0.0.1" of a peer, and "127.0.0.1 port 4711" for the one connection.
std::string peerOf(GSocketAddress* address) {
  if (!G_IS_INET_SOCKET_ADDRESS(address)) return "?";
  gchar* text = g_inet_address_to_string(g_inet_socket_address_get_address(G_INET_SOCKET_ADDRESS(address)));
  std::string peer = text;
  g_free(text);
  return peer;
}
std::string connectionKey(GSocketAddress* address) {
  if (!G_IS_INET_SOCKET_ADDRESS(address)) return "?";
  return peerOf(address) + " port " + std::to_string(g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(address)));
}

gint64 now() { return g_get_monotonic_time(); }
constexpr gint64 kSecond = G_USEC_PER_SEC;
// What a new connection has to send its request before it may be closed to make room.
constexpr gint64 kGrace = kSecond / 5;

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
  void shutDown() {
    if (closing) return;
    closing = true;
    g_socket_shutdown(socket, TRUE, TRUE, nullptr);
  }
};

}  // namespace

Response errorResponse(int status, const std::string& reason) {
  return Response{status, "text/plain; charset=utf-8", reason + "\n"};
}

std::string randomToken() {
  unsigned char bytes[16];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n > 0) got += static_cast<std::size_t>(n);
  }
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out.push_back(hex[b >> 4]);
    out.push_back(hex[b & 0xF]);
  }
  return out;
}

struct WebServer::Impl {
  struct Handlers {
    Handler now;
    AsyncHandler later;
  };
  // A file being sent, a piece at a time.
  struct FileAnswer {
    Impl* impl;
    SoupServerMessage* msg;
    int fd;
    std::uint64_t sent;  // bytes handed to libsoup
    std::uint64_t size;
    std::string peer;
    gint64 moved;        // when its reader last took some
  };

  GMainContext* context;
  std::string token;
  SoupServer* server = nullptr;
  WebServer* owner = nullptr;
  std::map<std::string, std::map<std::string, Handlers>> handlers;  // path -> method -> handler
  std::set<std::string> streamPaths;
  std::vector<SoupServerMessage*> streams;  // each holds a reference; the oldest first
  std::list<FileAnswer> files;
  GSource* keepAlive = nullptr;
  std::string unprovenPage;  // HTML answered to a page request without proof of the token
  std::size_t refusedUsers = 0;
  // Replies given after the server is gone reach nothing.
  std::shared_ptr<Impl*> alive = std::make_shared<Impl*>(this);

  GSocket* listener = nullptr;
  GSource* accepting = nullptr;  // the listener's readiness; none while paused
  GSource* resume = nullptr;     // the pause's end, after running out of descriptors
  GSource* sweep = nullptr;      // closes connections past their time, once a second
  std::list<Connection> connections;
  std::size_t maxConnections = kMaxConnections;

  ~Impl() {
    *alive = nullptr;
    for (GSource** s : {&accepting, &resume, &sweep}) {
      if (*s) {
        g_source_destroy(*s);
        g_source_unref(*s);
        *s = nullptr;
      }
    }
    for (Connection& c : connections) forget(c);
    connections.clear();
    if (listener) {
      g_socket_close(listener, nullptr);
      g_object_unref(listener);
    }
  }

  static void forget(Connection& c) {
    if (c.hangupWatch) {
      g_source_destroy(c.hangupWatch);
      g_source_unref(c.hangupWatch);
      c.hangupWatch = nullptr;
    }
    g_object_unref(c.socket);
  }

  // Drops what libsoup has closed.
  void prune() {
    for (auto it = connections.begin(); it != connections.end();) {
      if (it->closed()) {
        forget(*it);
        it = connections.erase(it);
      } else {
        ++it;
      }
    }
  }

  // The open connection `msg` came on.
  Connection* connectionOf(SoupServerMessage* msg) {
    const std::string key = connectionKey(soup_server_message_get_remote_address(msg));
    for (Connection& c : connections) {
      if (c.key == key && !c.closed()) return &c;
    }
    return nullptr;
  }

  // The connection that has waited longest for its request, among those `from` the peer (any when
  // empty) that have had `grace` to send it; none when every one is answering, streaming or new.
  Connection* longestWaiting(const std::string& from, gint64 grace) {
    Connection* oldest = nullptr;
    const gint64 t = now();
    for (Connection& c : connections) {
      if (c.closing || c.answering || c.stream || (!from.empty() && c.peer != from)) continue;
      if (t - c.since < grace) continue;
      if (!oldest || c.since < oldest->since) oldest = &c;
    }
    return oldest;
  }

  std::size_t open(const std::string& from) const {
    std::size_t n = 0;
    for (const Connection& c : connections) n += !c.closing && (from.empty() || c.peer == from);
    return n;
  }

  // Room for one more connection: at the bound, the one waiting longest for its request (a moment
  // at least) gives way. False when none can yet.
  bool roomInAll() {
    prune();
    if (open("") < maxConnections) return true;
    Connection* c = longestWaiting("", kGrace);
    if (!c) return false;
    c->shutDown();
    return true;
  }
  // The same for one peer. On loopback every local user is the same peer, so there only the bound in
  // all holds, with its room made by the longest waiting.
  bool roomFor(const std::string& peer) {
    if (peer.starts_with("127.") || peer == "::1") return true;
    if (open(peer) < kMaxConnectionsPerPeer) return true;
    Connection* c = longestWaiting(peer, kGrace);
    if (!c) return false;
    c->shutDown();
    return true;
  }

  std::size_t streamCap(std::size_t cap) const { return std::max<std::size_t>(1, std::min(cap, maxConnections / 8)); }
  std::size_t fileCap(std::size_t cap) const { return std::max<std::size_t>(1, std::min(cap, maxConnections / 4)); }

  std::string peerOfMessage(SoupServerMessage* msg) const { return peerOf(soup_server_message_get_remote_address(msg)); }

  // Shuts the connection `msg` came on (libsoup knows no socket of connections handed to it).
  void shutDownConnectionOf(SoupServerMessage* msg) {
    if (Connection* c = connectionOf(msg)) c->shutDown();
  }

  // Ends an event stream from our side: the write that then fails makes libsoup finish it and close.
  void endStream(SoupServerMessage* msg) {
    shutDownConnectionOf(msg);
    static const char bye[] = ": closed\n\n";
    soup_message_body_append(soup_server_message_get_response_body(msg), SOUP_MEMORY_STATIC, bye, sizeof bye - 1);
    soup_server_message_unpause(msg);
  }

  // Room for one more stream from `peer`: over a bound, the oldest stream (of that peer, when its
  // own bound is the one reached) is ended.
  void roomForStream(const std::string& peer) {
    std::size_t fromPeer = 0;
    SoupServerMessage* oldestOfPeer = nullptr;
    for (SoupServerMessage* m : streams) {
      if (peerOfMessage(m) != peer) continue;
      if (!oldestOfPeer) oldestOfPeer = m;
      ++fromPeer;
    }
    SoupServerMessage* ending = nullptr;
    if (fromPeer >= streamCap(kMaxStreamsPerPeer)) ending = oldestOfPeer;
    else if (streams.size() >= streamCap(kMaxStreams)) ending = streams.front();
    if (!ending) return;
    g_object_ref(ending);
    dropStream(ending);  // no longer counted, nor sent to
    endStream(ending);
    g_object_unref(ending);
  }

  // Room for one more file answer to `peer`: over a bound, the answer whose reader has taken nothing
  // for longest (of that peer, when its own bound is the one reached) is closed.
  void roomForFile(const std::string& peer) {
    std::size_t toPeer = 0;
    FileAnswer* stalledOfPeer = nullptr;
    FileAnswer* stalled = nullptr;
    std::size_t sending = 0;
    for (FileAnswer& f : files) {
      if (f.moved == G_MAXINT64) continue;  // being closed
      ++sending;
      if (!stalled || f.moved < stalled->moved) stalled = &f;
      if (f.peer != peer) continue;
      ++toPeer;
      if (!stalledOfPeer || f.moved < stalledOfPeer->moved) stalledOfPeer = &f;
    }
    FileAnswer* closing = nullptr;
    if (toPeer >= fileCap(kMaxFileAnswersPerPeer)) closing = stalledOfPeer;
    else if (sending >= fileCap(kMaxFileAnswers)) closing = stalled;
    if (!closing) return;
    shutDownConnectionOf(closing->msg);
    closing->moved = G_MAXINT64;  // not chosen again while libsoup closes it
  }

  // Sends a regular file from disk in pieces of kFilePiece, each read once the one before is written.
  void sendFile(SoupServerMessage* msg, const Response& r) {
    const int fd = ::open(r.file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      if (fd >= 0) close(fd);
      return respond(msg, errorResponse(404, "there is no such file"));
    }
    const std::string peer = peerOfMessage(msg);
    roomForFile(peer);
    soup_server_message_set_status(msg, static_cast<guint>(r.status), nullptr);
    protect(msg, r.cache);
    SoupMessageHeaders* h = soup_server_message_get_response_headers(msg);
    soup_message_headers_set_content_type(h, r.contentType.c_str(), nullptr);
    soup_message_headers_set_content_length(h, st.st_size);
    soup_message_body_set_accumulate(soup_server_message_get_response_body(msg), FALSE);
    files.push_back(FileAnswer{this, msg, fd, 0,
                               static_cast<std::uint64_t>(st.st_size), peer, now()});
    FileAnswer* f = &files.back();
    g_signal_connect(msg, "wrote-chunk", G_CALLBACK(+[](SoupServerMessage*, gpointer data) {
                       auto* f = static_cast<FileAnswer*>(data);
                       f->impl->nextPiece(*f);
                     }), f);
    g_signal_connect(msg, "wrote-body-data", G_CALLBACK(+[](SoupServerMessage* m, guint, gpointer data) {
                       auto* f = static_cast<FileAnswer*>(data);
                       if (f->moved != G_MAXINT64) f->moved = now();
                       if (Connection* c = f->impl->connectionOf(m)) c->since = now();
                     }), f);
    g_signal_connect(msg, "finished", G_CALLBACK(+[](SoupServerMessage* m, gpointer data) {
                       auto* f = static_cast<FileAnswer*>(data);
                       f->impl->endFile(m);
                     }), f);
    nextPiece(*f);
  }

  void nextPiece(FileAnswer& f) {
    SoupMessageBody* body = soup_server_message_get_response_body(f.msg);
    if (f.sent == f.size) {
      soup_message_body_complete(body);
      return;
    }
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kFilePiece, f.size - f.sent));
    auto* piece = static_cast<char*>(g_malloc(want));
    const ssize_t n = pread(f.fd, piece, want, static_cast<off_t>(f.sent));
    if (n <= 0) {
      // The file shrank or cannot be read: the promised length cannot be kept, so the connection ends.
      g_free(piece);
      shutDownConnectionOf(f.msg);
      soup_message_body_complete(body);
      return;
    }
    f.sent += static_cast<std::uint64_t>(n);
    soup_message_body_append(body, SOUP_MEMORY_TAKE, piece, static_cast<gsize>(n));
    soup_server_message_unpause(f.msg);
  }

  void endFile(SoupServerMessage* msg) {
    for (auto it = files.begin(); it != files.end(); ++it) {
      if (it->msg != msg) continue;
      close(it->fd);
      g_signal_handlers_disconnect_by_data(msg, &*it);
      files.erase(it);
      return;
    }
  }

  // libsoup keeps a connection open for its next request only while it has a listener of its own;
  // ours it does not know. So it gets one nobody can reach: a local socket whose name is gone.
  void holdKeepAlive() {
    gchar* folder = g_dir_make_tmp("lumiroll-web-XXXXXX", nullptr);
    if (!folder) return;
    const std::string path = std::string(folder) + "/unreachable";
    GSocketAddress* address = g_unix_socket_address_new(path.c_str());
    GSocket* socket = g_socket_new(G_SOCKET_FAMILY_UNIX, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_DEFAULT, nullptr);
    if (socket && g_socket_bind(socket, address, FALSE, nullptr) && g_socket_listen(socket, nullptr)) {
      soup_server_listen_socket(server, socket, static_cast<SoupServerListenOptions>(0), nullptr);
    }
    g_unlink(path.c_str());
    g_rmdir(folder);
    if (socket) g_object_unref(socket);
    g_object_unref(address);
    g_free(folder);
  }

  void startAccepting() {
    accepting = g_socket_create_source(listener, G_IO_IN, nullptr);
    g_source_set_callback(accepting, G_SOURCE_FUNC(+[](GSocket*, GIOCondition, gpointer self) -> gboolean {
                            return static_cast<Impl*>(self)->acceptReady();
                          }),
                          this, nullptr);
    g_source_attach(accepting, context);
  }

  // Stops accepting for `milliseconds`: the pending connections wait in the backlog meanwhile.
  void pauseAccepting(guint milliseconds) {
    g_source_unref(accepting);
    accepting = nullptr;
    resume = g_timeout_source_new(milliseconds);
    g_source_set_callback(resume, +[](gpointer self) -> gboolean {
      auto* impl = static_cast<Impl*>(self);
      g_source_unref(impl->resume);
      impl->resume = nullptr;
      impl->startAccepting();
      return G_SOURCE_REMOVE;
    }, this, nullptr);
    g_source_attach(resume, context);
  }

  gboolean acceptReady() {
    // A few at a time, so the requests of those accepted are read between batches.
    for (int i = 0; i < 32; ++i) {
      if (!roomInAll()) {
        // Every connection is busy or new: the next ones wait until one frees.
        pauseAccepting(20);
        return G_SOURCE_REMOVE;
      }
      GError* error = nullptr;
      GSocket* socket = g_socket_accept(listener, nullptr, &error);
      if (!socket) {
        const bool outOfDescriptors = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TOO_MANY_OPEN_FILES);
        const bool wouldBlock = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK);
        g_error_free(error);
        if (outOfDescriptors) {
          // Other files took the room: the longest waiting gives way, and accepting goes on once
          // libsoup has let it go.
          if (Connection* c = longestWaiting("", 0)) c->shutDown();
          pauseAccepting(50);
          return G_SOURCE_REMOVE;
        }
        if (wouldBlock) break;
        continue;  // a connection reset before it was taken, and the like
      }
      admit(socket);
    }
    return G_SOURCE_CONTINUE;
  }

  void admit(GSocket* socket) {
    GSocketAddress* remote = g_socket_get_remote_address(socket, nullptr);
    GSocketAddress* local = g_socket_get_local_address(socket, nullptr);
    const std::string peer = remote ? peerOf(remote) : "?";
    const bool allowed = remote && local && ownUsersOrRemote(remote, local);
    refusedUsers += remote && local && !allowed;
    if (allowed && roomFor(peer)) {
      GSocketConnection* stream = g_socket_connection_factory_create_connection(socket);
      // Known before libsoup takes it: it may read the request, and run the handlers, at once.
      connections.push_back(Connection{G_SOCKET(g_object_ref(socket)), peer, connectionKey(remote), now()});
      // libsoup attaches the connection to the thread's default context.
      g_main_context_push_thread_default(context);
      const bool taken = soup_server_accept_iostream(server, G_IO_STREAM(stream), local, remote, nullptr);
      g_main_context_pop_thread_default(context);
      if (!taken) {
        forget(connections.back());
        connections.pop_back();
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
  void sweepConnections() {
    prune();
    const gint64 t = now();
    for (Connection& c : connections) {
      if (c.closing || c.stream) continue;
      const gint64 limit = (c.answering ? kAnswerTimeoutSeconds : kRequestTimeoutSeconds) * kSecond;
      if (t - c.since > limit) c.shutDown();
    }
  }

  static void requestRead(SoupServer*, SoupServerMessage* msg, gpointer self) {
    if (Connection* c = static_cast<Impl*>(self)->connectionOf(msg)) {
      c->answering = true;
      c->since = now();
    }
  }
  static void requestEnded(SoupServer*, SoupServerMessage* msg, gpointer self) {
    if (Connection* c = static_cast<Impl*>(self)->connectionOf(msg)) {
      c->answering = false;
      c->since = now();  // idle from now on, until its next request
    }
  }

  // An event stream's browser sends nothing: anything readable on it is its end (or a misbehaving
  // client), so the stream is closed at once rather than at its next write.
  void watchHangup(SoupServerMessage* msg) {
    Connection* c = connectionOf(msg);
    if (!c) return;
    c->stream = true;
    c->streamMessage = msg;
    c->hangupWatch = g_socket_create_source(c->socket, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), nullptr);
    struct Watch {
      Impl* impl;
      SoupServerMessage* msg;
    };
    g_source_set_callback(c->hangupWatch, G_SOURCE_FUNC(+[](GSocket* socket, GIOCondition, gpointer data) -> gboolean {
                            auto* w = static_cast<Watch*>(data);
                            const auto& open = w->impl->streams;
                            if (std::find(open.begin(), open.end(), w->msg) == open.end()) return G_SOURCE_REMOVE;
                            g_socket_shutdown(socket, TRUE, TRUE, nullptr);
                            // The write that now fails makes libsoup finish the message and close.
                            static const char bye[] = ": closed\n\n";
                            soup_message_body_append(soup_server_message_get_response_body(w->msg), SOUP_MEMORY_STATIC, bye, sizeof bye - 1);
                            soup_server_message_unpause(w->msg);
                            return G_SOURCE_REMOVE;
                          }),
                          new Watch{this, msg}, [](gpointer data) { delete static_cast<Watch*>(data); });
    g_source_attach(c->hangupWatch, context);
  }

  RequestFacts facts(SoupServerMessage* msg, const char* path, GHashTable* query) const {
    SoupMessageHeaders* h = soup_server_message_get_request_headers(msg);
    RequestFacts f;
    f.method = soup_server_message_get_method(msg);
    f.host = header(h, "Host");
    f.origin = header(h, "Origin");
    f.token = header(h, kTokenHeader);
    if (query) {
      if (const char* t = static_cast<const char*>(g_hash_table_lookup(query, kTokenField))) f.queryToken = t;
    }
    const SoupEncoding encoding = soup_message_headers_get_encoding(h);
    if (encoding == SOUP_ENCODING_CONTENT_LENGTH)
      f.contentLength = static_cast<std::uint64_t>(soup_message_headers_get_content_length(h));
    f.lengthUnknown = encoding == SOUP_ENCODING_CHUNKED || encoding == SOUP_ENCODING_EOF;
    const HeaderLines lines = headerLines(h);
    f.ambiguity = framingAmbiguity(lines);
    f.cookieToken = cookieValue(lines, sessionCookieName(owner->address()));
    f.wantsApi = std::string_view(path).starts_with("/api/");
    return f;
  }

  // Before the body is read: a refused request is answered at once and its body never read.
  static void early(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable* query, gpointer self) {
    auto* impl = static_cast<Impl*>(self);
    const RequestFacts facts = impl->facts(msg, path, query);
    if (auto refusal = checkRequest(facts, impl->owner->address(), impl->token)) {
      const Response answer = impl->refusalOf(*refusal, facts);
      respond(msg, answer);
      const bool hasBody = facts.lengthUnknown || (facts.contentLength && *facts.contentLength > 0);
      if (hasBody) impl->refuseUnread(msg, answer);
    }
  }

  // libsoup reads a body whole before it answers, even a refused one. So the refusal is written at
  // once, the connection's sending side shut, and what libsoup still reads of the body is dropped as
  // it comes: the client hears at once, and the body costs no memory.
  void refuseUnread(SoupServerMessage* msg, const Response& answer) {
    Connection* c = connectionOf(msg);
    if (!c) return;
    soup_message_body_set_accumulate(soup_server_message_get_request_body(msg), FALSE);
    const auto status = static_cast<guint>(answer.status);
    std::string head = "HTTP/1.1 " + std::to_string(status) + " " + soup_status_get_phrase(status) + "\r\n";
    soup_message_headers_foreach(
        soup_server_message_get_response_headers(msg),
        [](const char* name, const char* value, gpointer into) {
          *static_cast<std::string*>(into) += std::string(name) + ": " + value + "\r\n";
        },
        &head);
    head += "Content-Length: " + std::to_string(answer.body.size()) + "\r\nConnection: close\r\n\r\n" + answer.body;
    g_socket_send(c->socket, head.data(), head.size(), nullptr, nullptr);
    g_socket_shutdown(c->socket, FALSE, TRUE, nullptr);
  }

  // A page asked for without proof says where the address is; anything else says why in a line.
  Response refusalOf(const Refusal& refusal, const RequestFacts& facts) const {
    if (refusal.unproven && !facts.wantsApi && !unprovenPage.empty())
      return Response{refusal.status, "text/html; charset=utf-8", unprovenPage};
    return errorResponse(refusal.status, refusal.reason);
  }

  static void main(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable* query, gpointer self) {
    auto* impl = static_cast<Impl*>(self);
    // The early check again: a handler must never run for a refused request.
    const RequestFacts facts = impl->facts(msg, path, query);
    if (auto refusal = checkRequest(facts, impl->owner->address(), impl->token)) {
      respond(msg, impl->refusalOf(*refusal, facts));
      return;
    }
    // Proven by the address printed: the browser trades it for the session cookie.
    if (facts.queryToken && facts.cookieToken != facts.queryToken && *facts.queryToken == impl->token) {
      soup_message_headers_append(soup_server_message_get_response_headers(msg), "Set-Cookie",
                                  sessionCookie(impl->owner->address(), impl->token).c_str());
    }
    const std::string method = soup_server_message_get_method(msg);
    if (impl->streamPaths.count(path)) {
      if (method != "GET") return respond(msg, errorResponse(405, "event streams are read with GET"));
      return impl->openStream(msg);
    }
    auto byPath = impl->handlers.find(path);
    if (byPath == impl->handlers.end()) return respond(msg, errorResponse(404, "nothing is served at this path"));
    auto handler = byPath->second.find(method);
    if (handler == byPath->second.end()) return respond(msg, errorResponse(405, "this path does not take " + method));
    SoupMessageBody* body = soup_server_message_get_request_body(msg);
    if (body->length > static_cast<goffset>(kMaxRequestBody)) return respond(msg, errorResponse(413, "the request body is too large"));
    Request request{method, path, {}, std::string(body->data ? body->data : "", static_cast<std::size_t>(body->length))};
    if (query) {
      GHashTableIter it;
      gpointer k, v;
      g_hash_table_iter_init(&it, query);
      while (g_hash_table_iter_next(&it, &k, &v)) request.query[static_cast<const char*>(k)] = static_cast<const char*>(v);
    }
    if (handler->second.now) return impl->answer(msg, handler->second.now(request));
    // Answered later: the message waits, paused, and other requests are served meanwhile.
    soup_server_message_pause(msg);
    g_object_ref(msg);
    auto finished = std::make_shared<bool>(false);
    g_signal_connect_data(msg, "finished", G_CALLBACK(+[](SoupServerMessage*, gpointer flag) {
                            **static_cast<std::shared_ptr<bool>*>(flag) = true;
                          }), new std::shared_ptr<bool>(finished),
                          [](gpointer flag, GClosure*) { delete static_cast<std::shared_ptr<bool>*>(flag); },
                          static_cast<GConnectFlags>(0));
    std::weak_ptr<Impl*> alive = impl->alive;
    auto once = std::make_shared<bool>(false);
    handler->second.later(request, [alive, msg, finished, once](Response r) {
      if (*once) return;
      *once = true;
      const auto server = alive.lock();
      if (server && *server && !*finished) {
        (*server)->answer(msg, r);
        soup_server_message_unpause(msg);
      }
      g_object_unref(msg);
    });
  }

  void answer(SoupServerMessage* msg, const Response& r) {
    if (!r.file.empty()) return sendFile(msg, r);
    respond(msg, r);
  }

  void openStream(SoupServerMessage* msg) {
    soup_server_message_set_status(msg, 200, nullptr);
    protect(msg, false);
    SoupMessageHeaders* h = soup_server_message_get_response_headers(msg);
    soup_message_headers_set_content_type(h, "text/event-stream", nullptr);
    soup_message_headers_set_encoding(h, SOUP_ENCODING_CHUNKED);
    SoupMessageBody* body = soup_server_message_get_response_body(msg);
    soup_message_body_set_accumulate(body, FALSE);
    // The first bytes tell the browser the stream is open.
    static const char hello[] = ": open\n\n";
    soup_message_body_append(body, SOUP_MEMORY_STATIC, hello, sizeof hello - 1);
    roomForStream(peerOfMessage(msg));
    g_object_ref(msg);
    streams.push_back(msg);
    watchHangup(msg);
    g_signal_connect(msg, "finished", G_CALLBACK(+[](SoupServerMessage* m, gpointer self) {
                       static_cast<Impl*>(self)->dropStream(m);
                     }), this);
  }

  void dropStream(SoupServerMessage* msg) {
    for (auto it = streams.begin(); it != streams.end(); ++it) {
      if (*it == msg) {
        streams.erase(it);
        for (Connection& c : connections) {
          if (c.streamMessage != msg || !c.hangupWatch) continue;
          g_source_destroy(c.hangupWatch);
          g_source_unref(c.hangupWatch);
          c.hangupWatch = nullptr;
          c.streamMessage = nullptr;
        }
        g_signal_handlers_disconnect_by_data(msg, this);
        g_object_unref(msg);
        return;
      }
    }
  }

  void send(const std::string& text) {
    for (SoupServerMessage* msg : streams) {
      soup_message_body_append(soup_server_message_get_response_body(msg), SOUP_MEMORY_COPY, text.data(), text.size());
      soup_server_message_unpause(msg);
    }
  }
};

WebServer::WebServer(GMainContext* context, std::string token) : impl_(std::make_unique<Impl>()) {
  impl_->context = context;
  impl_->token = std::move(token);
  impl_->owner = this;
  g_main_context_push_thread_default(context);
  impl_->server = soup_server_new("server-header", "lumiroll", nullptr);
  g_signal_connect(impl_->server, "request-read", G_CALLBACK(&Impl::requestRead), impl_.get());
  g_signal_connect(impl_->server, "request-finished", G_CALLBACK(&Impl::requestEnded), impl_.get());
  g_signal_connect(impl_->server, "request-aborted", G_CALLBACK(&Impl::requestEnded), impl_.get());
  soup_server_add_early_handler(impl_->server, nullptr, &Impl::early, impl_.get(), nullptr);
  soup_server_add_handler(impl_->server, nullptr, &Impl::main, impl_.get(), nullptr);
  g_main_context_pop_thread_default(context);
}

WebServer::~WebServer() {
  if (impl_->keepAlive) {
    g_source_destroy(impl_->keepAlive);
    g_source_unref(impl_->keepAlive);
  }
  while (!impl_->streams.empty()) impl_->dropStream(impl_->streams.back());
  g_signal_handlers_disconnect_by_data(impl_->server, impl_.get());
  soup_server_disconnect(impl_->server);
  g_object_unref(impl_->server);
}

void WebServer::handle(const std::string& method, const std::string& path, Handler handler) {
  impl_->handlers[path][method] = Impl::Handlers{std::move(handler), {}};
}

void WebServer::handleAsync(const std::string& method, const std::string& path, AsyncHandler handler) {
  impl_->handlers[path][method] = Impl::Handlers{{}, std::move(handler)};
}

void WebServer::setUnprovenPage(std::string html) { impl_->unprovenPage = std::move(html); }

void WebServer::eventStream(const std::string& path) {
  impl_->streamPaths.insert(path);
  if (impl_->keepAlive) return;
  // A comment now and then: a browser that went away is noticed when the write fails.
  impl_->keepAlive = g_timeout_source_new_seconds(20);
  g_source_set_callback(impl_->keepAlive, +[](gpointer self) -> gboolean {
    static_cast<Impl*>(self)->send(": still here\n\n");
    return G_SOURCE_CONTINUE;
  }, impl_.get(), nullptr);
  g_source_attach(impl_->keepAlive, impl_->context);
}

void WebServer::broadcast(const std::string& name, const std::string& data) {
  impl_->send("event: " + name + "\ndata: " + data + "\n\n");
}

std::size_t WebServer::openStreams() const { return impl_->streams.size(); }
std::size_t WebServer::fileAnswers() const { return impl_->files.size(); }
std::size_t WebServer::refusedUsers() const { return impl_->refusedUsers; }

std::size_t WebServer::openConnections() const {
  impl_->prune();
  return impl_->connections.size();
}

void raiseDescriptorLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);
}

std::optional<std::string> WebServer::listen(const ListenAddress& address) {
  GSocketAddress* where = g_inet_socket_address_new_from_string(address.host.c_str(), address.port);
  if (!where) return "'" + address.host + "' is no address to listen on";
  GError* error = nullptr;
  std::optional<std::string> failure;
  GSocket* socket = g_socket_new(g_socket_address_get_family(where), G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, &error);
  if (socket) {
    g_socket_set_blocking(socket, FALSE);
    g_socket_set_listen_backlog(socket, kListenBacklog);
    if (!g_socket_bind(socket, where, TRUE, &error) || !g_socket_listen(socket, &error)) {
      g_object_unref(socket);
      socket = nullptr;
    }
  }
  if (!socket) {
    failure = "cannot listen on " + address.authority() + ": " + error->message;
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_ADDRESS_IN_USE)) {
      if (auto holder = portHolder(address.port)) *failure += " (held by " + *holder + ")";
      *failure += "; --listen " + address.host + ":0 picks a free port";
    }
    g_error_free(error);
  } else {
    impl_->listener = socket;
    bound_ = address;
    if (GSocketAddress* local = g_socket_get_local_address(socket, nullptr)) {
      bound_.port = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(local));
      g_object_unref(local);
    }
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
      const std::size_t usable = limit.rlim_cur > kReservedDescriptors * 2 ? limit.rlim_cur - kReservedDescriptors : limit.rlim_cur / 2;
      impl_->maxConnections = std::min(kMaxConnections, usable);
    }
    impl_->holdKeepAlive();
    impl_->startAccepting();
    impl_->sweep = g_timeout_source_new_seconds(1);
    g_source_set_callback(impl_->sweep, +[](gpointer self) -> gboolean {
      static_cast<Impl*>(self)->sweepConnections();
      return G_SOURCE_CONTINUE;
    }, impl_.get(), nullptr);
    g_source_attach(impl_->sweep, impl_->context);
  }
  g_object_unref(where);
  return failure;
}

}  // namespace hosts::web
