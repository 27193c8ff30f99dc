// Who the Settings web host answers, decided from a request's headers alone, before any handler
// runs: only requests to its own address (no DNS rebinding), only with proof of the run's token
// (its header, the session cookie the page trades it for, or the address it printed), state
// changes only from its own pages.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace hosts::web {

// The address the server listens on, as given on the command line: "HOST:PORT", HOST an IPv4
// address or a bracketed IPv6 one ("[::1]:8080"); port 0 picks a free one.
struct ListenAddress {
  std::string host;  // without brackets
  std::uint16_t port = 0;
  bool isLoopback() const;
  // "127.0.0.1:8080", "[::1]:8080": the authority a browser sends as Host.
  std::string authority() const;
};
// None, with the reason in `why`, for anything but a literal address and a port.
std::optional<ListenAddress> parseListenAddress(std::string_view text, std::string* why);

// Largest request body accepted: every change is one small JSON object.
inline constexpr std::size_t kMaxRequestBody = 4096;
// The header the pages send the per-run token in.
inline constexpr const char* kTokenHeader = "X-Lumiroll-Token";
// The query field of the address printed at start, which carries the token once.
inline constexpr const char* kTokenField = "token";

// The session cookie of a server at `address`. Browsers share cookies between the ports of one host,
// so the name carries the port: two servers on one machine never overwrite each other's.
std::string sessionCookieName(const ListenAddress& address);
// "NAME=TOKEN; Path=/; HttpOnly; SameSite=Strict": scripts cannot read it, other sites cannot send it.
std::string sessionCookie(const ListenAddress& address, std::string_view token);
// The address to open: the server's own with the token, "http://127.0.0.1:7420/?token=HEX".
std::string openingAddress(const ListenAddress& address, std::string_view token);

struct RequestFacts {
  std::string method;
  std::optional<std::string> host;    // the Host header
  std::optional<std::string> origin;  // the Origin header
  std::optional<std::string> token;   // the token header
  std::optional<std::uint64_t> contentLength;
  bool wantsApi = false;              // the path is under /api/
  bool lengthUnknown = false;         // a body framed without a Content-Length (chunked)
  std::optional<std::string> ambiguity;  // what makes the framing ambiguous (see framingAmbiguity)
  std::optional<std::string> cookieToken;  // the session cookie's value
  std::optional<std::string> queryToken;   // the "token" query field (the address printed, an event stream)
};

// A request's header lines as they came, names in any case.
using HeaderLines = std::vector<std::pair<std::string, std::string>>;
// Why two parties could read these headers differently, or none: a header that must come once given
// twice (Host, Content-Length, Transfer-Encoding, Origin, the token header), a body framed both by
// Content-Length and Transfer-Encoding, or a transfer coding other than a lone "chunked".
std::optional<std::string> framingAmbiguity(const HeaderLines& headers);

// The value of cookie `name` among a request's Cookie headers, or none.
std::optional<std::string> cookieValue(const HeaderLines& headers, std::string_view name);

struct Refusal {
  int status;
  std::string reason;
  bool unproven = false;  // no proof of the token: a page is answered with where to find the address
};

// None when the request may go on to its handler. `address` is the bound address (its real port).
// Ambiguous framing is 400. Every request must name the server's own authority as Host
// ("localhost:PORT" too when on loopback). No request may announce a body over kMaxRequestBody (413)
// or send one of unknown length (411): the body is refused before it is read. Every request but GET and
// HEAD must come from the server's own origin (403). Every request must prove the token, by its
// header, the session cookie, or (GET and HEAD only) the query field: else 403, `unproven`.
std::optional<Refusal> checkRequest(const RequestFacts& request, const ListenAddress& address, std::string_view token);

}  // namespace hosts::web
