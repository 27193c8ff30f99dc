/*
 * Turns a listen address into the names a browser uses for it, and judges requests by their
 * headers against that address and the run's token. parseListenAddress() yields the ListenAddress,
 * whose authority() is the base of the printed address and of the Host check. framingAmbiguity()
 * and cookieValue() work on raw header lines; checkRequest() weighs the facts drawn from a request
 * in a fixed order, and the first check that fails gives the answer. Nothing here keeps state
 * between calls.
 */
#include "hosts/settings_web/request_rules.h"

#include <arpa/inet.h>

#include <strings.h>

#include <charconv>

namespace hosts::web {
namespace {

// Lets each parse failure give its reason and return none in one statement; `why` may be null.
std::optional<ListenAddress> fail(std::string* why, std::string text) {
  if (why) *why = std::move(text);
  return std::nullopt;
}

// Constant-time, so the token cannot be guessed one character at a time.
bool sameToken(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  // Differing bits gather in diff with no early exit: 'T' against 't' leaves 0x20, and no later
  // byte can clear it.
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

}  // namespace

bool ListenAddress::isLoopback() const {
  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
  return false;
}

std::string ListenAddress::authority() const {
  const std::string h = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  return h + ":" + std::to_string(port);
}

std::optional<ListenAddress> parseListenAddress(std::string_view text, std::string* why) {
  const std::string shown(text);
  // The last colon splits, since an IPv6 host has colons of its own: "[::1]:9000" gives "[::1]"
  // and "9000".
  const auto colon = text.rfind(':');
  if (colon == std::string_view::npos) return fail(why, "'" + shown + "' is no HOST:PORT");
  std::string_view host = text.substr(0, colon);
  const std::string_view port = text.substr(colon + 1);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  const std::string hostText(host);
  in_addr v4{};
  in6_addr v6{};
  if (inet_pton(AF_INET, hostText.c_str(), &v4) != 1 && inet_pton(AF_INET6, hostText.c_str(), &v6) != 1)
    return fail(why, "'" + hostText + "' is no IP address (names are not taken: they may resolve elsewhere)");
  unsigned value = 0;
  // from_chars stops at the first non-digit, so `end` must reach the end of the text: "80x" parses
  // as 80 but leaves the x. 65536 fits an unsigned and is refused by the range test, before the
  // narrowing cast.
  const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
  if (port.empty() || ec != std::errc() || end != port.data() + port.size() || value > 65535)
    return fail(why, "'" + std::string(port) + "' is no port number");
  return ListenAddress{hostText, static_cast<std::uint16_t>(value)};
}

std::string sessionCookieName(const ListenAddress& address) { return "lumiroll-" + std::to_string(address.port); }

std::string sessionCookie(const ListenAddress& address, std::string_view token) {
  return sessionCookieName(address) + "=" + std::string(token) + "; Path=/; HttpOnly; SameSite=Strict";
}

std::string openingAddress(const ListenAddress& address, std::string_view token) {
  return "http://" + address.authority() + "/?" + kTokenField + "=" + std::string(token);
}

std::optional<std::string> cookieValue(const HeaderLines& headers, std::string_view name) {
  std::optional<std::string> found;
  for (const auto& [header, value] : headers) {
    if (strcasecmp(header.c_str(), "Cookie") != 0) continue;
    std::string_view rest = value;
    while (!rest.empty()) {
      const auto end = rest.find(';');
      std::string_view pair = rest.substr(0, end);
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
      while (!pair.empty() && pair.front() == ' ') pair.remove_prefix(1);
      while (!pair.empty() && pair.back() == ' ') pair.remove_suffix(1);
      const auto equals = pair.find('=');
      // The whole name must match, and a later match replaces an earlier one, across Cookie lines
      // too.
      if (equals != std::string_view::npos && pair.substr(0, equals) == name) found = std::string(pair.substr(equals + 1));
    }
  }
  return found;
}

std::optional<std::string> framingAmbiguity(const HeaderLines& headers) {
  const char* once[] = {"Host", "Content-Length", "Transfer-Encoding", "Origin", kTokenHeader};
  // Repeats are counted whatever their values, so two equal Host lines are ambiguous as well. Past
  // this loop, `length` and `coding` can each have only one line to point at.
  for (const char* name : once) {
    int count = 0;
    for (const auto& [n, v] : headers) count += strcasecmp(n.c_str(), name) == 0;
    if (count > 1) return std::string(name) + " is given " + std::to_string(count) + " times";
  }
  const HeaderLines::value_type* length = nullptr;
  const HeaderLines::value_type* coding = nullptr;
  for (const auto& line : headers) {
    if (strcasecmp(line.first.c_str(), "Content-Length") == 0) length = &line;
    if (strcasecmp(line.first.c_str(), "Transfer-Encoding") == 0) coding = &line;
  }
  if (length && coding) return std::string("the body is framed both by Content-Length and by Transfer-Encoding");
  if (coding && strcasecmp(coding->second.c_str(), "chunked") != 0)
    return "the transfer coding '" + coding->second + "' is not taken";
  return std::nullopt;
}

std::optional<Refusal> checkRequest(const RequestFacts& r, const ListenAddress& address, std::string_view token) {
  if (r.ambiguity) return Refusal{400, "ambiguous request: " + *r.ambiguity};
  const std::string own = address.authority();
  const bool hostOk = r.host && (*r.host == own || (address.isLoopback() && *r.host == "localhost:" + std::to_string(address.port)));
  if (!hostOk) return Refusal{421, "this server answers only requests addressed to " + own};
  // Judged before the body is read, so no request costs more memory than the limit.
  if (r.contentLength && *r.contentLength > kMaxRequestBody) return Refusal{413, "the request body is too large"};
  if (r.lengthUnknown) return Refusal{411, "a request body needs a Content-Length"};
  const bool safe = r.method == "GET" || r.method == "HEAD";
  if (!safe && (!r.origin || *r.origin != "http://" + *r.host))
    return Refusal{403, "changes are taken only from this server's own pages"};
  // Any one proof will do: a stale cookie of an earlier run on this port must not hide the address's token.
  const auto proves = [token](const std::optional<std::string>& given) { return given && sameToken(*given, token); };
  // A query token counts for GET and HEAD alone; a change needs the header or the cookie.
  if (!proves(r.token) && !proves(r.cookieToken) && !(safe && proves(r.queryToken)))
    return Refusal{403, "the request lacks this run's token: open the address the Settings app printed", true};
  return std::nullopt;
}

}  // namespace hosts::web
