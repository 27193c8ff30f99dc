/*
 * Checks the address parser, the request judgement and the header check with tables of cases, each
 * a row of input and expected outcome. The functions need no server or socket, so headers and
 * facts are written by hand. Failure messages carry the row's text or label, which tells the cases
 * of one loop apart.
 */
#include "hosts/settings_web/request_rules.h"

#include <gtest/gtest.h>

namespace hosts::web {
namespace {

TEST(ListenAddress, OnlyLiteralAddressesWithAPort) {
  // For refused rows the last two fields are fillers: the loop moves on before it reads them.
  const struct {
    const char* text;
    bool ok;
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
    // An assertion, not an expectation, since a wrong outcome would make the reads of `a` below
    // meaningless.
    ASSERT_EQ(a.has_value(), c.ok) << c.text;
    if (!a) {
      EXPECT_FALSE(why.empty()) << c.text;
      continue;
    }
    // The authority must give back the input text, brackets and port 0 included.
    EXPECT_EQ(a->authority(), c.authority) << c.text;
    EXPECT_EQ(a->isLoopback(), c.loopback) << c.text;
  }
}

TEST(CheckRequest, OwnHostAlwaysOwnOriginAndTokenForChanges) {
  const ListenAddress own{"127.0.0.1", 8080};
  const std::string token = "secret";
  const std::string origin = "http://127.0.0.1:8080";
  // The braces fill `RequestFacts` in declaration order: method, host, origin, token, content
  // length, API flag, unknown length, ambiguity. Adding or moving a field there shifts the meaning
  // of these rows. Most refused rows break one rule and keep the others, so the status shows which
  // check answered; rows that break two, such as an API request with neither token nor small body,
  // pin the order of the checks.
  const struct {
    const char* what;
    RequestFacts request;
    int status;  // 0: let through
  } cases[] = {
      {"page", {"GET", "127.0.0.1:8080", {}, {}, {}, false}, 0},
      {"page by localhost", {"GET", "localhost:8080", {}, {}, {}, false}, 0},
      {"foreign host", {"GET", "evil.example:8080", {}, {}, {}, false}, 421},
      {"other port", {"GET", "127.0.0.1:8081", {}, {}, {}, false}, 421},
      {"no host", {"GET", {}, {}, {}, {}, false}, 421},
      {"event stream with token", {"GET", "127.0.0.1:8080", {}, "secret", {}, true}, 0},
      {"event stream without token", {"GET", "127.0.0.1:8080", {}, {}, {}, true}, 403},
      {"change", {"POST", "127.0.0.1:8080", origin, "secret", 20, true}, 0},
      {"change from another origin", {"POST", "127.0.0.1:8080", "http://evil.example", "secret", 20, true}, 403},
      {"change without origin", {"POST", "127.0.0.1:8080", {}, "secret", 20, true}, 403},
      {"change with a wrong token", {"POST", "127.0.0.1:8080", origin, "secreT", 20, true}, 403},
      {"change without token", {"POST", "127.0.0.1:8080", origin, {}, 20, true}, 403},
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
    auto refusal = checkRequest(c.request, own, token);
    // No refusal is read as 0, so passed and refused requests share one comparison.
    EXPECT_EQ(refusal ? refusal->status : 0, c.status) << c.what;
    if (refusal) EXPECT_FALSE(refusal->reason.empty()) << c.what;
  }
  // Not on loopback, a name is never the server's own.
  const ListenAddress lan{"192.168.1.5", 80};
  // The result is an optional refusal, so true means refused and false means let through.
  EXPECT_TRUE(checkRequest({"GET", "localhost:80", {}, {}, {}, false}, lan, token));
  EXPECT_FALSE(checkRequest({"GET", "192.168.1.5:80", {}, {}, {}, false}, lan, token));
}

TEST(FramingAmbiguity, HeadersThatTwoReadersCouldTakeDifferently) {
  // Repeated headers count as ambiguous even when their values agree, and names are matched in any
  // case, as the row with "host" and "HOST" shows. Length and chunked coding each pass alone but
  // not together.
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
    // The reason ends up in the text of the 400 answer, so it must not be empty.
    if (why) EXPECT_FALSE(why->empty()) << c.what;
  }
}

}  // namespace
}  // namespace hosts::web
