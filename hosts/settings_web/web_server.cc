#include "hosts/settings_web/web_server.h"

#include <libsoup/soup.h>
#include <sys/random.h>

#include <charconv>
#include <set>
#include <vector>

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
  soup_server_message_set_response(msg, r.contentType.c_str(), SOUP_MEMORY_COPY, r.body.data(), r.body.size());
  protect(msg, r.cache);
}

std::optional<std::string> header(SoupMessageHeaders* h, const char* name) {
  const char* v = soup_message_headers_get_one(h, name);
  return v ? std::optional<std::string>(v) : std::nullopt;
}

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
  GMainContext* context;
  std::string token;
  SoupServer* server = nullptr;
  WebServer* owner = nullptr;
  std::map<std::string, std::map<std::string, Handler>> handlers;  // path -> method -> handler
  std::set<std::string> streamPaths;
  std::vector<SoupServerMessage*> streams;  // each holds a reference
  GSource* keepAlive = nullptr;

  RequestFacts facts(SoupServerMessage* msg, const char* path, GHashTable* query) const {
    SoupMessageHeaders* h = soup_server_message_get_request_headers(msg);
    RequestFacts f;
    f.method = soup_server_message_get_method(msg);
    f.host = header(h, "Host");
    f.origin = header(h, "Origin");
    f.token = header(h, kTokenHeader);
    if (!f.token && query && streamPaths.count(path)) {
      if (const char* t = static_cast<const char*>(g_hash_table_lookup(query, "token"))) f.token = t;
    }
    if (soup_message_headers_get_encoding(h) == SOUP_ENCODING_CONTENT_LENGTH)
      f.contentLength = static_cast<std::uint64_t>(soup_message_headers_get_content_length(h));
    f.wantsApi = std::string_view(path).starts_with("/api/");
    return f;
  }

  // Before the body is read: a refused request is answered at once and its body never read.
  static void early(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable* query, gpointer self) {
    auto* impl = static_cast<Impl*>(self);
    if (auto refusal = checkRequest(impl->facts(msg, path, query), impl->owner->address(), impl->token)) {
      respond(msg, errorResponse(refusal->status, refusal->reason));
    }
  }

  static void main(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable* query, gpointer self) {
    auto* impl = static_cast<Impl*>(self);
    // The early check again: a handler must never run for a refused request.
    if (auto refusal = checkRequest(impl->facts(msg, path, query), impl->owner->address(), impl->token)) {
      respond(msg, errorResponse(refusal->status, refusal->reason));
      return;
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
    respond(msg, handler->second(request));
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
    g_object_ref(msg);
    streams.push_back(msg);
    g_signal_connect(msg, "finished", G_CALLBACK(+[](SoupServerMessage* m, gpointer self) {
                       static_cast<Impl*>(self)->dropStream(m);
                     }), this);
  }

  void dropStream(SoupServerMessage* msg) {
    for (auto it = streams.begin(); it != streams.end(); ++it) {
      if (*it == msg) {
        streams.erase(it);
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
  soup_server_disconnect(impl_->server);
  g_object_unref(impl_->server);
}

void WebServer::handle(const std::string& method, const std::string& path, Handler handler) {
  impl_->handlers[path][method] = std::move(handler);
}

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

std::optional<std::string> WebServer::listen(const ListenAddress& address) {
  g_main_context_push_thread_default(impl_->context);
  GSocketAddress* where = g_inet_socket_address_new_from_string(address.host.c_str(), address.port);
  GError* error = nullptr;
  std::optional<std::string> failure;
  if (!where) {
    failure = "'" + address.host + "' is no address to listen on";
  } else if (!soup_server_listen(impl_->server, where, static_cast<SoupServerListenOptions>(0), &error)) {
    failure = "cannot listen on " + address.authority() + ": " + error->message;
    g_error_free(error);
  } else {
    bound_ = address;
    GSList* uris = soup_server_get_uris(impl_->server);
    if (uris) bound_.port = static_cast<std::uint16_t>(g_uri_get_port(static_cast<GUri*>(uris->data)));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  }
  if (where) g_object_unref(where);
  g_main_context_pop_thread_default(impl_->context);
  return failure;
}

}  // namespace hosts::web
