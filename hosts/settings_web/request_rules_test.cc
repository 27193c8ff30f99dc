/*
 * Checks the request rules through tables of cases, each test looping over its own. Address
 * parsing comes first, then checkRequest() on hand-built RequestFacts, then the cookie and framing
 * helpers on raw header lines. No server or socket takes part, so how a real request is turned
 * into RequestFacts is not covered here.
 */
#include "hosts/settings_web/request_rules.h"

#include <gtest/gtest.h>

namespace hosts::web {
namespace {

// The accepted cases include the wider 127 block, port 0 and bracketed IPv6; the refused ones are
// a name, a missing or empty port, a port one past the 16-bit limit and trailing text.
TEST(ListenAddress, OnlyLiteralAddressesWithAPort) {
  const struct {
    const char* text;
    bool ok;
    // This and `loopback` count only when `ok` is true: the loop leaves a refused case before
    // comparing them.
    const char* authority;
    bool loopback;
  } cases[] = {
      {"127.0.0.1:8080", true, "127.0.0.1:8080", true},
      {"127.1.2.3:0", true, "127.1.2.3:0", true},
      {"[::1]:9000", true, "[::1]:9000", true},
      {"0.0.0.0:80", true, "0.0.0.0:80", false},
      {"192.168.1.5:80", true, "192.168.1.5:80", false},
      {"localhost:8080", false, "", false},
      {"127.0.0.1", false, "", false},
      {"127.0.0.1:", false, "", false},
      {"127.0.0.1:65536", false, "", false},
      {"127.0.0.1:80x", false, "", false},
  };
  for (const auto& c : cases) {
    std::string why;
    auto a = parseListenAddress(c.text, &why);
    ASSERT_EQ(a.has_value(), c.ok) << c.text;
    if (!a) {
      // settingsWebCommandLine() hands this text on as the option's error, so it must not be
      // empty.
      EXPECT_FALSE(why.empty()) << c.text;
      continue;
    }
    EXPECT_EQ(a->authority(), c.authority) << c.text;
    EXPECT_EQ(a->isLoopback(), c.loopback) << c.text;
  }
}

// Near misses matter here: "secreT" has the token's length and fails on its last byte, while
// "secre" fails on length alone. The stale cookie "old" must not spoil a right query token.
TEST(CheckRequest, OwnHostAlwaysProofOfTheTokenAndOwnOriginForChanges) {
  const ListenAddress own{"127.0.0.1", 8080};
  const std::string token = "secret";
  const std::string origin = "http://127.0.0.1:8080";
  // Fields: method, Host, Origin, token header, Content-Length, under /api/, length unknown, ambiguity,
  // session cookie, query token.
  const struct {
    const char* what;
    // Filled by position: a field added to RequestFacts anywhere but at its end shifts the values
    // after it, and as neighbouring fields share types, the compiler may not object.
    RequestFacts request;
    int status;  // 0: let through
  } cases[] = {
      {"page with the cookie", {"GET", "127.0.0.1:8080", {}, {}, {}, false, false, {}, "secret"}, 0},
      {"page by localhost", {"GET", "localhost:8080", {}, {}, {}, false, false, {}, "secret"}, 0},
      {"page from the address", {"GET", "127.0.0.1:8080", {}, {}, {}, false, false, {}, {}, "secret"}, 0},
      {"page from the address, a stale cookie", {"GET", "127.0.0.1:8080", {}, {}, {}, false, false, {}, "old", "secret"}, 0},
      {"page with the token header", {"GET", "127.0.0.1:8080", {}, "secret", {}, false}, 0},
      {"page without proof", {"GET", "127.0.0.1:8080", {}, {}, {}, false}, 403},
      {"page with a wrong cookie", {"GET", "127.0.0.1:8080", {}, {}, {}, false, false, {}, "secreT"}, 403},
      {"page with a wrong address", {"GET", "127.0.0.1:8080", {}, {}, {}, false, false, {}, {}, "secre"}, 403},
      {"foreign host", {"GET", "evil.example:8080", {}, {}, {}, false, false, {}, "secret"}, 421},
      {"other port", {"GET", "127.0.0.1:8081", {}, {}, {}, false, false, {}, "secret"}, 421},
      {"no host", {"GET", {}, {}, {}, {}, false, false, {}, "secret"}, 421},
      {"event stream with its query token", {"GET", "127.0.0.1:8080", {}, {}, {}, true, false, {}, {}, "secret"}, 0},
      {"event stream with the cookie", {"GET", "127.0.0.1:8080", {}, {}, {}, true, false, {}, "secret"}, 0},
      {"event stream without token", {"GET", "127.0.0.1:8080", {}, {}, {}, true}, 403},
      {"change", {"POST", "127.0.0.1:8080", origin, "secret", 20, true}, 0},
      {"change by the cookie", {"POST", "127.0.0.1:8080", origin, {}, 20, true, false, {}, "secret"}, 0},
      {"change from another origin", {"POST", "127.0.0.1:8080", "http://evil.example", "secret", 20, true}, 403},
      {"change without origin", {"POST", "127.0.0.1:8080", {}, "secret", 20, true}, 403},
      {"change with a wrong token", {"POST", "127.0.0.1:8080", origin, "secreT", 20, true}, 403},
      {"change without token", {"POST", "127.0.0.1:8080", origin, {}, 20, true}, 403},
      {"change by the address's token", {"POST", "127.0.0.1:8080", origin, {}, 20, true, false, {}, {}, "secret"}, 403},
      {"change too large", {"POST", "127.0.0.1:8080", origin, "secret", kMaxRequestBody + 1, true}, 413},
      {"change off the api", {"PUT", "127.0.0.1:8080", origin, {}, 0, false}, 403},
      // A body is judged from its headers, whatever the method and before the token.
      {"page with a huge body", {"GET", "127.0.0.1:8080", {}, {}, std::uint64_t{512} << 20, false}, 413},
      {"tokenless api with a huge body", {"GET", "127.0.0.1:8080", {}, {}, kMaxRequestBody + 1, true}, 413},
      {"body of unknown length", {"POST", "127.0.0.1:8080", origin, "secret", {}, true, true}, 411},
      {"page with a chunked body", {"GET", "127.0.0.1:8080", {}, {}, {}, false, true}, 411},
      {"ambiguous framing", {"GET", "127.0.0.1:8080", {}, {}, {}, false, false, "Host is given 2 times"}, 400},
  };
  for (const auto& c : cases) {
    // The order of the checks shows in the status: a request without a token that announces 4097
    // bytes gets 413, not 403, since size is judged before proof.
    auto refusal = checkRequest(c.request, own, token);
    // No refusal is compared as 0, the table's mark for a request let through.
    EXPECT_EQ(refusal ? refusal->status : 0, c.status) << c.what;
    if (refusal) {
      EXPECT_FALSE(refusal->reason.empty()) << c.what;
    }
  }
  // Not on loopback, a name is never the server's own.
  const ListenAddress lan{"192.168.1.5", 80};
  // The optional tests true when there is a refusal. Both requests carry the right token, so only
  // the Host sets them apart.
  EXPECT_TRUE(checkRequest({"GET", "localhost:80", {}, "secret", {}, false}, lan, token));
  EXPECT_FALSE(checkRequest({"GET", "192.168.1.5:80", {}, "secret", {}, false}, lan, token));
}

TEST(SessionCookie, NamedForItsPortAndFoundAmongOthers) {
  const ListenAddress own{"127.0.0.1", 7420};
  EXPECT_EQ(sessionCookie(own, "abc"), "lumiroll-7420=abc; Path=/; HttpOnly; SameSite=Strict");
  EXPECT_EQ(openingAddress(own, "abc"), "http://127.0.0.1:7420/?token=abc");
  // The host is stored without brackets; authority() adds them because it contains a colon.
  EXPECT_EQ(openingAddress({"::1", 80}, "abc"), "http://[::1]:80/?token=abc");
  const struct {
    HeaderLines headers;
    std::optional<std::string> value;
  } cases[] = {
      {{{"Cookie", "lumiroll-7420=abc"}}, "abc"},
      {{{"cookie", "theme=dark;lumiroll-7420=abc ; x=y"}}, "abc"},
      {{{"Cookie", "lumiroll-74201=abc; lumiroll-742=abc"}}, std::nullopt},
      {{{"Cookie", "a=b"}, {"Cookie", "lumiroll-7420=later"}}, "later"},
      {{{"Cookie", "lumiroll-7420"}}, std::nullopt},
      {{{"Host", "lumiroll-7420=abc"}}, std::nullopt},
  };
  // The name sought is lumiroll-7420, so 74201 and 742 must not match. A pair without '=' gives
  // none, a Host line is not searched, and spaces around a pair are cut.
  for (const auto& c : cases) EXPECT_EQ(cookieValue(c.headers, sessionCookieName(own)), c.value);
}

// Chunked alone is not ambiguous, though checkRequest() still answers 411 when lengthUnknown is
// set. Two Host lines with the same value are ambiguous, and names match in any case.
TEST(FramingAmbiguity, HeadersThatTwoReadersCouldTakeDifferently) {
  const struct {
    const char* what;
    HeaderLines headers;
    bool ambiguous;
  } cases[] = {
      {"plain", {{"Host", "127.0.0.1:8080"}, {"Content-Length", "12"}}, false},
      {"chunked alone", {{"Host", "a"}, {"Transfer-Encoding", "chunked"}}, false},
      {"two hosts, evil first", {{"Host", "evil.example"}, {"Host", "127.0.0.1:8080"}}, true},
      {"two hosts in other cases", {{"host", "127.0.0.1:8080"}, {"HOST", "127.0.0.1:8080"}}, true},
      {"two lengths", {{"Host", "a"}, {"Content-Length", "1"}, {"Content-Length", "5000"}}, true},
      {"length and chunked", {{"Host", "a"}, {"Content-Length", "1"}, {"Transfer-Encoding", "chunked"}}, true},
      {"other coding", {{"Host", "a"}, {"Transfer-Encoding", "gzip, chunked"}}, true},
      {"two origins", {{"Host", "a"}, {"Origin", "http://a"}, {"Origin", "http://b"}}, true},
      {"two tokens", {{"Host", "a"}, {kTokenHeader, "x"}, {kTokenHeader, "y"}}, true},
  };
  for (const auto& c : cases) {
    const auto why = framingAmbiguity(c.headers);
    EXPECT_EQ(why.has_value(), c.ambiguous) << c.what;
    if (why) {
      // checkRequest() puts this reason after "ambiguous request: " in its 400 answer.
      EXPECT_FALSE(why->empty()) << c.what;
    }
  }
}

}  // namespace
}  // namespace hosts::web
