/*
 * Serves HTTP through libsoup: a request is checked, routed by path and method, and answered at
 * once, later, as a file in pieces, or as an event stream that stays open. Admission accepts
 * connections and hands them to the SoupServer; the early handler refuses before the body is read,
 * and the main handler checks again and routes. Open streams and files being sent are kept in
 * lists which the messages' "finished" signal clears. These lists have no lock: they rely on the
 * callbacks running on the one run loop's context. Listening starts the accept loop, so it comes
 * after the server is set up.
 */
#include "hosts/settings_web/web_server.h"

#include <fcntl.h>
#include <libsoup/soup.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <list>
#include <set>
#include <vector>

#include "hosts/settings_web/port_holder.h"
#include "hosts/settings_web/web_admission.h"

namespace hosts::web {
namespace {

// What every response says: no script or style but this server's own files, nothing framed, no
// referrer, no guessing of types.
constexpr const char* kContentSecurityPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; connect-src 'self'; "
    "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

// Replaces rather than appends, so a second call on the same message still leaves one value of
// each header.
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
    // Sets only the content type, with no bytes; the shared bytes are appended next.
    soup_server_message_set_response(msg, r.contentType.c_str(), SOUP_MEMORY_STATIC, nullptr, 0);
    soup_message_body_append_bytes(soup_server_message_get_response_body(msg), bytes);
    // The body holds its own reference by now. When the last one goes, the function given above
    // deletes `keep`, and with it this answer's hold on the string.
    g_bytes_unref(bytes);
  } else {
    // Copied, because `r` may be gone before libsoup writes the answer.
    soup_server_message_set_response(msg, r.contentType.c_str(), SOUP_MEMORY_COPY, r.body.data(), r.body.size());
  }
  protect(msg, r.cache);
}

// Keeps a header that was not sent (nullopt) apart from one sent with an empty value.
std::optional<std::string> header(SoupMessageHeaders* h, const char* name) {
  const char* v = soup_message_headers_get_one(h, name);
  return v ? std::optional<std::string>(v) : std::nullopt;
}

// Gives one entry per header line, so a name sent twice appears twice; header() would show a
// single value and hide the repetition from framingAmbiguity.
HeaderLines headerLines(SoupMessageHeaders* h) {
  HeaderLines lines;
  soup_message_headers_foreach(
      h, [](const char* name, const char* value, gpointer into) {
        static_cast<HeaderLines*>(into)->emplace_back(name, value);
      },
      &lines);
  return lines;
}

gint64 now() { return g_get_monotonic_time(); }

}  // namespace

Response errorResponse(int status, const std::string& reason) {
  return Response{status, "text/plain; charset=utf-8", reason + "\n"};
}

// Gives 16 random bytes from the kernel as 32 lower-case hex digits; the byte 0xA7 becomes "a7".
// getrandom may return fewer bytes than asked, or -1 when a signal interrupts it, so the loop goes
// on until the array is full.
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

// Holds the state the C callbacks work on. They get its address, or that of a member, as their
// user data, so it lives behind a unique_ptr and must not move while the server exists.
struct WebServer::Impl {
  struct Handlers {
    // One of the two is left empty, depending on whether handle() or handleAsync() registered it;
    // main() tests `now` to tell which.
    Handler now;
    AsyncHandler later;
  };
  // A file being sent, a piece at a time.
  struct FileAnswer {
    Impl* impl;
    SoupServerMessage* msg;
    // Owned by this entry: endFile closes it.
    int fd;
    std::uint64_t sent;  // bytes handed to libsoup
    std::uint64_t size;
    std::string peer;
    // G_MAXINT64 marks an answer that roomForFile has chosen to close.
    gint64 moved;        // when its reader last took some
  };

  Impl(foundation::GlibRunLoop& loop, std::string secret)
      : context(loop.context()), token(std::move(secret)), admission(loop) {}

  GMainContext* context;
  std::string token;
  SoupServer* server = nullptr;
  WebServer* owner = nullptr;
  std::map<std::string, std::map<std::string, Handlers>> handlers;  // path -> method -> handler
  std::set<std::string> streamPaths;
  std::vector<SoupServerMessage*> streams;  // each holds a reference; the oldest first
  // A list, because the signal handlers keep pointers to its elements, which must stay in place
  // while others are added and erased.
  std::list<FileAnswer> files;
  GSource* keepAlive = nullptr;
  std::string unprovenPage;  // HTML answered to a page request without proof of the token
  // Replies given after the server is gone reach nothing.
  std::shared_ptr<Impl*> alive = std::make_shared<Impl*>(this);

  // Who gets a connection, and for how long.
  Admission admission;

  // Cleared before the members are destroyed, so a late reply that can still lock `alive` finds
  // null instead of a half-destroyed Impl.
  ~Impl() { *alive = nullptr; }

  // Keeps streams to an eighth of the connections, so that others remain for ordinary requests,
  // but allows at least one. With 64 connections a cap of 20 becomes 8; with 4 connections 4 / 8
  // is 0, which is raised to 1.
  std::size_t streamCap(std::size_t cap) const {
    return std::max<std::size_t>(1, std::min(cap, admission.maxConnections() / 8));
  }
  // The same with a quarter: 40 connections allow at most 10 file answers, or fewer when `cap` is
  // lower.
  std::size_t fileCap(std::size_t cap) const {
    return std::max<std::size_t>(1, std::min(cap, admission.maxConnections() / 4));
  }

  std::string peerOfMessage(SoupServerMessage* msg) const { return peerOf(soup_server_message_get_remote_address(msg)); }

  // Ends an event stream from our side: the write that then fails makes libsoup finish it and close.
  void endStream(SoupServerMessage* msg) {
    // Shut before anything is appended, so that the write of the bytes below is the one that
    // fails; they serve only to cause that write.
    admission.shutDownConnectionOf(msg);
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
      // `streams` is in order of opening, so the first match is this peer's oldest.
      if (!oldestOfPeer) oldestOfPeer = m;
      ++fromPeer;
    }
    SoupServerMessage* ending = nullptr;
    // The peer's own bound is tested first, so a peer at its limit loses one of its own streams
    // and not somebody else's.
    if (fromPeer >= streamCap(kMaxStreamsPerPeer)) ending = oldestOfPeer;
    else if (streams.size() >= streamCap(kMaxStreams)) ending = streams.front();
    if (!ending) return;
    // dropStream gives back the list's reference while endStream still needs the message, so
    // another is held across both calls.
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
    // As with streams, a peer at its own bound gives up its own answer before the bound on all is
    // looked at.
    if (toPeer >= fileCap(kMaxFileAnswersPerPeer)) closing = stalledOfPeer;
    else if (sending >= fileCap(kMaxFileAnswers)) closing = stalled;
    if (!closing) return;
    // This shuts only the socket. The entry and its descriptor stay until the message's "finished"
    // signal runs endFile, so `files` may briefly hold more entries than the bound.
    admission.shutDownConnectionOf(closing->msg);
    closing->moved = G_MAXINT64;  // not chosen again while libsoup closes it
  }

  // Sends a regular file from disk in pieces of kFilePiece, each read once the one before is written.
  void sendFile(SoupServerMessage* msg, const Response& r) {
    // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link, and
    // O_CLOEXEC keeps the descriptor out of programs started meanwhile.
    const int fd = ::open(r.file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    // The type and size are asked of the open descriptor, so they belong to the file that will be
    // read even if the path names another one later. Directories and devices are answered like a
    // missing file.
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      if (fd >= 0) close(fd);
      return respond(msg, errorResponse(404, "there is no such file"));
    }
    const std::string peer = peerOfMessage(msg);
    // Called before the new answer joins `files`, so it is not counted and cannot be the one
    // closed.
    roomForFile(peer);
    soup_server_message_set_status(msg, static_cast<guint>(r.status), nullptr);
    protect(msg, r.cache);
    SoupMessageHeaders* h = soup_server_message_get_response_headers(msg);
    soup_message_headers_set_content_type(h, r.contentType.c_str(), nullptr);
    // The length is promised here, and nextPiece reads no further than it: a file that grows
    // meanwhile is sent at the size it had now.
    soup_message_headers_set_content_length(h, st.st_size);
    // Without this the body would keep the chunks already written, and a large file would build up
    // in memory.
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
                       // Leaves the closing mark alone; otherwise notes that the reader took some
                       // bytes. The connection's `since` moves as well, so the sweep measures the
                       // answer timeout from the last progress and a long download is not cut off
                       // while it advances.
                       if (f->moved != G_MAXINT64) f->moved = now();
                       if (Connection* c = f->impl->admission.connectionOf(m)) c->since = now();
                     }), f);
    g_signal_connect(msg, "finished", G_CALLBACK(+[](SoupServerMessage* m, gpointer data) {
                       auto* f = static_cast<FileAnswer*>(data);
                       // This erases the entry `f` points to, so nothing may use `f` afterwards.
                       f->impl->endFile(m);
                     }), f);
    // Queues the first piece; "wrote-chunk" asks for the following ones.
    nextPiece(*f);
  }

  // Runs once from sendFile and then after each chunk written, so a slow reader has at most one
  // piece of the file waiting in memory. A file of two and a half pieces goes out as full, full
  // and half; the next call finds `sent` equal to `size` and completes the body. An empty file is
  // completed on the first call.
  void nextPiece(FileAnswer& f) {
    SoupMessageBody* body = soup_server_message_get_response_body(f.msg);
    if (f.sent == f.size) {
      soup_message_body_complete(body);
      return;
    }
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kFilePiece, f.size - f.sent));
    auto* piece = static_cast<char*>(g_malloc(want));
    // Reads at the offset already sent. A short read does no harm: only `n` bytes are counted, and
    // the next call continues from there.
    const ssize_t n = pread(f.fd, piece, want, static_cast<off_t>(f.sent));
    if (n <= 0) {
      // The file shrank or cannot be read: the promised length cannot be kept, so the connection ends.
      g_free(piece);
      admission.shutDownConnectionOf(f.msg);
      soup_message_body_complete(body);
      return;
    }
    f.sent += static_cast<std::uint64_t>(n);
    // TAKE hands `piece` to libsoup, which releases it with g_free; that is why it comes from
    // g_malloc.
    soup_message_body_append(body, SOUP_MEMORY_TAKE, piece, static_cast<gsize>(n));
    // libsoup stops writing when the body has no further chunk, and resumes only when the message
    // is unpaused.
    soup_server_message_unpause(f.msg);
  }

  void endFile(SoupServerMessage* msg) {
    for (auto it = files.begin(); it != files.end(); ++it) {
      if (it->msg != msg) continue;
      close(it->fd);
      // The handlers hold a pointer to this entry, so they are disconnected before it is erased.
      g_signal_handlers_disconnect_by_data(msg, &*it);
      files.erase(it);
      return;
    }
  }

  // An event stream's browser sends nothing: anything readable on it is its end (or a misbehaving
  // client), so the stream is closed at once rather than at its next write.
  void watchHangup(SoupServerMessage* msg) {
    Connection* c = admission.connectionOf(msg);
    // The stream still runs without a watch; its end then shows when a write fails, such as the
    // regular keep-alive comment.
    if (!c) return;
    // Takes the connection out of the sweep and out of longestWaiting, so it is neither timed out
    // nor closed to make room for others.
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
                            // The message may have left `streams` already, so the pointer is only
                            // compared here and not followed until it is found.
                            if (std::find(open.begin(), open.end(), w->msg) == open.end()) return G_SOURCE_REMOVE;
                            g_socket_shutdown(socket, TRUE, TRUE, nullptr);
                            // The write that now fails makes libsoup finish the message and close.
                            static const char bye[] = ": closed\n\n";
                            soup_message_body_append(soup_server_message_get_response_body(w->msg), SOUP_MEMORY_STATIC, bye, sizeof bye - 1);
                            soup_server_message_unpause(w->msg);
                            // One event is enough: a shut socket stays readable and would call
                            // this over and over. The connection keeps its own reference to the
                            // source until stopHangupWatch.
                            return G_SOURCE_REMOVE;
                          }),
                          new Watch{this, msg}, [](gpointer data) { delete static_cast<Watch*>(data); });
    g_source_attach(c->hangupWatch, context);
  }

  // Gathers what checkRequest decides on. Both early() and main() build it here, so the two checks
  // judge a request by the same facts.
  RequestFacts facts(SoupServerMessage* msg, const char* path, GHashTable* query) const {
    SoupMessageHeaders* h = soup_server_message_get_request_headers(msg);
    RequestFacts f;
    f.method = soup_server_message_get_method(msg);
    f.host = header(h, "Host");
    f.origin = header(h, "Origin");
    f.token = header(h, kTokenHeader);
    // libsoup passes null when the address has no query.
    if (query) {
      if (const char* t = static_cast<const char*>(g_hash_table_lookup(query, kTokenField))) f.queryToken = t;
    }
    const SoupEncoding encoding = soup_message_headers_get_encoding(h);
    if (encoding == SOUP_ENCODING_CONTENT_LENGTH)
      f.contentLength = static_cast<std::uint64_t>(soup_message_headers_get_content_length(h));
    // Either the length comes in pieces or the body runs to the end of the connection;
    // `contentLength` stays unset in both cases.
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
      // Without a body there is nothing left to read, so libsoup sends the answer set above in the
      // ordinary way.
      const bool hasBody = facts.lengthUnknown || (facts.contentLength && *facts.contentLength > 0);
      if (hasBody) impl->refuseUnread(msg, answer);
    }
  }

  // libsoup reads a body whole before it answers, even a refused one. So the refusal is written at
  // once, the connection's sending side shut, and what libsoup still reads of the body is dropped as
  // it comes: the client hears at once, and the body costs no memory.
  void refuseUnread(SoupServerMessage* msg, const Response& answer) {
    Connection* c = admission.connectionOf(msg);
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
    // respond() has set the content type and the protective headers, but libsoup would add the
    // length only when writing, so it is written by hand here. The empty line ends the head, and
    // the body follows in the same send.
    head += "Content-Length: " + std::to_string(answer.body.size()) + "\r\nConnection: close\r\n\r\n" + answer.body;
    g_socket_send(c->socket, head.data(), head.size(), nullptr, nullptr);
    // Shuts writing only. Reading stays open so the client can finish sending, and libsoup's own
    // copy of the answer can no longer follow the one just sent.
    g_socket_shutdown(c->socket, FALSE, TRUE, nullptr);
  }

  // A page asked for without proof says where the address is; anything else says why in a line.
  Response refusalOf(const Refusal& refusal, const RequestFacts& facts) const {
    // Scripts calling the API get the one-line reason, as does everyone while no page has been
    // set.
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
      // Appended before the answer is built. respond() and protect() replace other headers by
      // name, so the cookie stays in whatever answer follows.
      soup_message_headers_append(soup_server_message_get_response_headers(msg), "Set-Cookie",
                                  sessionCookie(impl->owner->address(), impl->token).c_str());
    }
    const std::string method = soup_server_message_get_method(msg);
    // Stream paths are looked up first, so a path registered both ways is served as a stream.
    if (impl->streamPaths.count(path)) {
      if (method != "GET") return respond(msg, errorResponse(405, "event streams are read with GET"));
      return impl->openStream(msg);
    }
    auto byPath = impl->handlers.find(path);
    if (byPath == impl->handlers.end()) return respond(msg, errorResponse(404, "nothing is served at this path"));
    // A known path with another method gives 405, an unknown path 404.
    auto handler = byPath->second.find(method);
    if (handler == byPath->second.end()) return respond(msg, errorResponse(405, "this path does not take " + method));
    SoupMessageBody* body = soup_server_message_get_request_body(msg);
    // Measures the bytes received, whatever length was declared. A body of exactly kMaxRequestBody
    // is accepted.
    if (body->length > static_cast<goffset>(kMaxRequestBody)) return respond(msg, errorResponse(413, "the request body is too large"));
    // `data` can be null for an empty body, which std::string must not be given. Passing the
    // length keeps zero bytes inside the body.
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
    // Keeps the message valid until the reply comes, which may be after libsoup has finished with
    // it. The reply gives this reference back, so an asynchronous handler must reply even when it
    // has nothing useful to say.
    g_object_ref(msg);
    // Shared by the signal handler and the reply, as either may outlast the other; it tells the
    // reply that the client's exchange is already over.
    auto finished = std::make_shared<bool>(false);
    g_signal_connect_data(msg, "finished", G_CALLBACK(+[](SoupServerMessage*, gpointer flag) {
                            **static_cast<std::shared_ptr<bool>*>(flag) = true;
                          }), new std::shared_ptr<bool>(finished),
                          [](gpointer flag, GClosure*) { delete static_cast<std::shared_ptr<bool>*>(flag); },
                          static_cast<GConnectFlags>(0));
    // Weak, so a reply still pending does not keep the pointer alive past the server.
    std::weak_ptr<Impl*> alive = impl->alive;
    // Behind a shared_ptr so that copies of the callback see the same flag. A second reply would
    // otherwise answer again and release a reference it does not hold.
    auto once = std::make_shared<bool>(false);
    handler->second.later(request, [alive, msg, finished, once](Response r) {
      if (*once) return;
      *once = true;
      const auto server = alive.lock();
      if (server && *server && !*finished) {
        (*server)->answer(msg, r);
        soup_server_message_unpause(msg);
      }
      // Released whether or not the answer could be given.
      g_object_unref(msg);
    });
  }

  void answer(SoupServerMessage* msg, const Response& r) {
    // A file name takes precedence: `body` and `shared` are then ignored.
    if (!r.file.empty()) return sendFile(msg, r);
    respond(msg, r);
  }

  void openStream(SoupServerMessage* msg) {
    soup_server_message_set_status(msg, 200, nullptr);
    protect(msg, false);
    SoupMessageHeaders* h = soup_server_message_get_response_headers(msg);
    soup_message_headers_set_content_type(h, "text/event-stream", nullptr);
    // A stream has no length to announce, so it is sent in chunks.
    soup_message_headers_set_encoding(h, SOUP_ENCODING_CHUNKED);
    SoupMessageBody* body = soup_server_message_get_response_body(msg);
    // The stream may stay open for days, and kept chunks would grow without end.
    soup_message_body_set_accumulate(body, FALSE);
    // The first bytes tell the browser the stream is open.
    static const char hello[] = ": open\n\n";
    soup_message_body_append(body, SOUP_MEMORY_STATIC, hello, sizeof hello - 1);
    // Room is made before the message joins `streams`, so the new stream is neither counted nor
    // chosen to end.
    roomForStream(peerOfMessage(msg));
    // This reference belongs to `streams`; dropStream gives it back.
    g_object_ref(msg);
    streams.push_back(msg);
    watchHangup(msg);
    g_signal_connect(msg, "finished", G_CALLBACK(+[](SoupServerMessage* m, gpointer self) {
                       static_cast<Impl*>(self)->dropStream(m);
                     }), this);
  }

  // Forgets a stream, whether it finished by itself, gave way to another or the server is going. A
  // message no longer in the list is ignored, so a second call cannot release it twice.
  void dropStream(SoupServerMessage* msg) {
    for (auto it = streams.begin(); it != streams.end(); ++it) {
      if (*it == msg) {
        streams.erase(it);
        if (Connection* c = admission.carrying(msg)) {
          c->stopHangupWatch();
          c->streamMessage = nullptr;
        }
        // After this a later "finished" no longer calls back into the Impl.
        g_signal_handlers_disconnect_by_data(msg, this);
        // Comes last, as it may free the message.
        g_object_unref(msg);
        return;
      }
    }
  }

  void send(const std::string& text) {
    for (SoupServerMessage* msg : streams) {
      // Each message gets its own copy, because `text` may be gone before libsoup writes it.
      soup_message_body_append(soup_server_message_get_response_body(msg), SOUP_MEMORY_COPY, text.data(), text.size());
      soup_server_message_unpause(msg);
    }
  }
};

WebServer::WebServer(foundation::GlibRunLoop& loop, std::string token)
    : impl_(std::make_unique<Impl>(loop, std::move(token))) {
  GMainContext* context = impl_->context;
  impl_->owner = this;
  // Makes the run loop's context the thread's default while the server is set up, so what libsoup
  // attaches by default lands on the loop that drives everything else.
  g_main_context_push_thread_default(context);
  impl_->server = soup_server_new("server-header", "lumiroll", nullptr);
  Admission* admission = &impl_->admission;
  g_signal_connect(impl_->server, "request-read", G_CALLBACK(&Admission::requestRead), admission);
  // Finished and aborted requests share one handler: either way the connection goes back to
  // waiting, and its time starts anew.
  g_signal_connect(impl_->server, "request-finished", G_CALLBACK(&Admission::requestEnded), admission);
  g_signal_connect(impl_->server, "request-aborted", G_CALLBACK(&Admission::requestEnded), admission);
  // The null path catches requests for all paths, so routing is left to main() and its tables.
  soup_server_add_early_handler(impl_->server, nullptr, &Impl::early, impl_.get(), nullptr);
  soup_server_add_handler(impl_->server, nullptr, &Impl::main, impl_.get(), nullptr);
  g_main_context_pop_thread_default(context);
}

WebServer::~WebServer() {
  // The timer's callback uses the Impl, so it is stopped first.
  if (impl_->keepAlive) {
    g_source_destroy(impl_->keepAlive);
    g_source_unref(impl_->keepAlive);
  }
  while (!impl_->streams.empty()) impl_->dropStream(impl_->streams.back());
  g_signal_handlers_disconnect_by_data(impl_->server, impl_.get());
  g_signal_handlers_disconnect_by_data(impl_->server, &impl_->admission);
  // The Impl outlives this body, so a file answer that libsoup ends during these calls can still
  // run endFile and close its descriptor.
  soup_server_disconnect(impl_->server);
  g_object_unref(impl_->server);
}

// Registering the same method and path again replaces the earlier handler; other methods on the
// path are kept.
void WebServer::handle(const std::string& method, const std::string& path, Handler handler) {
  impl_->handlers[path][method] = Impl::Handlers{std::move(handler), {}};
}

void WebServer::handleAsync(const std::string& method, const std::string& path, AsyncHandler handler) {
  impl_->handlers[path][method] = Impl::Handlers{{}, std::move(handler)};
}

void WebServer::setUnprovenPage(std::string html) { impl_->unprovenPage = std::move(html); }

void WebServer::eventStream(const std::string& path) {
  impl_->streamPaths.insert(path);
  // One timer serves all stream paths, since send() reaches each open stream.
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
  // Goes to all open streams, whichever path they were opened on. The empty line ends the event;
  // `data` must be a single line, as a newline in it would start another field.
  impl_->send("event: " + name + "\ndata: " + data + "\n\n");
}

std::size_t WebServer::openStreams() const { return impl_->streams.size(); }
std::size_t WebServer::fileAnswers() const { return impl_->files.size(); }
std::size_t WebServer::refusedUsers() const { return impl_->admission.refusedUsers(); }
// Counting first drops the connections libsoup has closed, which also releases their sockets.
std::size_t WebServer::openConnections() const { return impl_->admission.openConnections(); }

// Raises the soft limit to the hard one, as a process may do without privileges. Call it before
// listen(), which derives the bound on connections from the soft limit.
void raiseDescriptorLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);
}

// Returns nothing on success, or the message to show when the address is unusable or the port
// cannot be had.
std::optional<std::string> WebServer::listen(const ListenAddress& address) {
  GSocketAddress* where = g_inet_socket_address_new_from_string(address.host.c_str(), address.port);
  // The host must be a numeric address; names are not looked up here.
  if (!where) return "'" + address.host + "' is no address to listen on";
  GError* error = nullptr;
  std::optional<std::string> failure;
  GSocket* socket = g_socket_new(g_socket_address_get_family(where), G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, &error);
  if (socket) {
    // The accept loop takes connections until accepting would block, so a blocking socket would
    // stall the run loop.
    g_socket_set_blocking(socket, FALSE);
    // Has to be set before g_socket_listen to take effect.
    g_socket_set_listen_backlog(socket, kListenBacklog);
    // TRUE allows the address to be reused, so a restart is not held up by old connections on the
    // port that are still winding down.
    if (!g_socket_bind(socket, where, TRUE, &error) || !g_socket_listen(socket, &error)) {
      g_object_unref(socket);
      // Sends a failed bind or listen through the same branch as a failed creation; `error` is set
      // in each case.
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
    bound_ = address;
    if (GSocketAddress* local = g_socket_get_local_address(socket, nullptr)) {
      // Port 0 asks the system for a free port, so the one actually given is read back.
      bound_.port = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(local));
      g_object_unref(local);
    }
    std::size_t maxConnections = kMaxConnections;
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
      // Keeps descriptors back for files and other uses. If the reserve were 100, a limit of 1024
      // would leave 924 connections, while a limit of 150 is halved to 75, since subtracting would
      // leave too few or wrap below zero.
      const std::size_t usable = limit.rlim_cur > kReservedDescriptors * 2 ? limit.rlim_cur - kReservedDescriptors : limit.rlim_cur / 2;
      maxConnections = std::min(kMaxConnections, usable);
    }
    // Admission takes over the socket's reference, so it is not released here.
    impl_->admission.start(impl_->server, socket, maxConnections);
  }
  g_object_unref(where);
  return failure;
}

}  // namespace hosts::web
