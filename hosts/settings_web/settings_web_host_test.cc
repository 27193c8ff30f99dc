#include "hosts/settings_web/settings_web_host.h"
#include "platform/photos/folder_scan.h"

#include <arpa/inet.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "hosts/demo/sample_photos.h"
#include "platform/foundation/plist.h"
#include "platform/imaging/decode.h"
#include "preferences_file/keys.h"
#include "testing/temporary_folder.h"

namespace hosts::web {
namespace {

namespace fs = std::filesystem;
namespace plist = foundation::plist;

// A status of 0 means that no complete header came back, so a failed connection shows up as a
// wrong status in the test that made it.
struct Reply {
  int status = 0;
  std::string headers;
  std::string body;
};

// One raw HTTP/1.1 exchange on loopback, so a test can send any Host or Origin it likes. The request
// runs on a thread while the loop serves it on this one; several may be under way at once.
class Exchange {
 public:
  Exchange(foundation::GlibRunLoop& loop, std::uint16_t port, std::string request)
      : client_([this, &loop, port, request = std::move(request)] {
          const int fd = socket(AF_INET, SOCK_STREAM, 0);
          sockaddr_in at{};
          at.sin_family = AF_INET;
          at.sin_port = htons(port);
          inet_pton(AF_INET, "127.0.0.1", &at.sin_addr);
          if (connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0) {
            (void)!write(fd, request.data(), request.size());
            char buffer[8192];
            for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) raw_.append(buffer, static_cast<std::size_t>(n));
          }
          close(fd);
          done_ = true;
          loop.post([] {});  // wakes the loop to see it
        }) {}
  ~Exchange() {
    if (client_.joinable()) client_.join();
  }
  bool done() const { return done_; }
  // Serves until the answer is in.
  Reply wait(foundation::GlibRunLoop& loop) {
    loop.runUntil([this] { return done_.load(); }, std::chrono::seconds(10));
    client_.join();
    Reply r;
    const auto end = raw_.find("\r\n\r\n");
    if (raw_.size() < 12 || end == std::string::npos) return r;
    r.status = std::stoi(raw_.substr(9, 3));
    r.headers = raw_.substr(0, end);
    r.body = raw_.substr(end + 4);
    return r;
  }

 private:
  std::atomic<bool> done_ = false;
  std::string raw_;
  std::thread client_;
};

Reply exchange(foundation::GlibRunLoop& loop, std::uint16_t port, const std::string& request) {
  return Exchange(loop, port, request).wait(loop);
}

class SettingsWebHostTest : public ::testing::Test {
 protected:
  SettingsWebHostTest() {
    // GLib code that asks for the thread's default context now gets this loop's, so its events
    // arrive while the tests run the loop. It comes before the host is built, and the destructor
    // undoes it.
    g_main_context_push_thread_default(loop_.context());
    // The second album's name is HTML markup on purpose: the chooser test follows it through the
    // JSON and into the file as plain text.
    EXPECT_FALSE(demo::writeSampleAlbums(root_ / "var/mobile/Media/Albums", {{"Travel", 1}, {"<img src=x onerror=alert(1)>", 1}}));
    SettingsWebOptions options;
    options.app.root = root_;
    // Port 0 lets the system choose a free port, so test runs side by side do not collide. The
    // helpers read the real one from address().
    options.listen = ListenAddress{"127.0.0.1", 0};
    // The null device stands for a Settings app with no home-screen host to reach, which the last
    // test relies on.
    host_ = std::make_unique<SettingsWebHost>(options, loop_, darwin_, events_, nullptr);
    auto failure = host_->start();
    EXPECT_FALSE(failure) << *failure;
    // Collects names as the loop delivers them, so a test runs the loop until idle before it looks
    // at `posted_`.
    darwin_.addPostListener([this](const std::string& name) { posted_.push_back(name); });
  }
  ~SettingsWebHostTest() override {
    // The host goes first, while its context is still the thread's default and the loop,
    // notification center and event stream it refers to are alive.
    host_.reset();
    g_main_context_pop_thread_default(loop_.context());
  }

  std::string own() const { return host_->address().authority(); }

  // The session cookie the browser holds once it opened the address.
  std::string cookie() const { return "Cookie: " + sessionCookieName(host_->address()) + "=" + host_->token() + "\r\n"; }
  Reply get(const std::string& path, const std::string& host = "") { return getWith(path, cookie(), host); }
  Reply getWith(const std::string& path, const std::string& headers, const std::string& host = "") {
    return exchange(loop_, host_->address().port,
                    "GET " + path + " HTTP/1.1\r\nHost: " + (host.empty() ? own() : host) + "\r\nConnection: close\r\n" + headers + "\r\n");
  }
  // A change as the page sends it, from the tab `tab_` unless the body names its own.
  Reply post(const std::string& path, const std::string& sent, const std::string& origin = "", const std::string& token = "") {
    return exchange(loop_, host_->address().port, postRequest(path, sent, origin, token));
  }
  std::string postRequest(const std::string& path, const std::string& sent, const std::string& origin = "",
                          const std::string& token = "") {
    std::string body = sent;
    Json parsed = Json::parse(sent, nullptr, false);
    if (path.starts_with("/api/") && path != "/api/device" && parsed.is_object() && !parsed.contains("tab")) {
      parsed["tab"] = tab_;
      body = parsed.dump();
    }
    std::ostringstream r;
    r << "POST " << path << " HTTP/1.1\r\nHost: " << own() << "\r\nConnection: close\r\n"
      << "Origin: " << (origin.empty() ? "http://" + own() : origin) << "\r\n"
      << kTokenHeader << ": " << (token.empty() ? host_->token() : token) << "\r\n"
      << "Content-Type: application/json\r\nContent-Length: " << body.size() << "\r\n\r\n"
      << body;
    return r.str();
  }
  Json page(const std::vector<std::string>& path) {
    Reply r = post("/api/page", Json{{"path", path}}.dump());
    EXPECT_EQ(r.status, 200) << r.body;
    return Json::parse(r.body, nullptr, false)["page"];
  }
  // The row of a page reply with that label or identifier.
  static Json row(const Json& page, const std::string& name) {
    for (const auto& r : page["rows"]) {
      if (r["label"] == name || r["id"] == name) return r;
    }
    ADD_FAILURE() << "no row " << name;
    return Json::object();
  }
  Reply set(const std::vector<std::string>& path, const Json& r, const Json& value) {
    return post("/api/act", Json{{"path", path}, {"op", "set"}, {"row", r["index"]}, {"id", r["id"]}, {"value", value}}.dump());
  }
  std::optional<plist::Dictionary> file() const {
    return plist::readDictionaryFile(root_ / fs::path(preferences_file::kPath).relative_path());
  }
  // Runs the loop until the album picker's scan has put its rows in.
  Json pageWithAlbums(const std::vector<std::string>& path) {
    Json p = page(path);
    for (int i = 0; i < 50 && !std::any_of(p["rows"].begin(), p["rows"].end(), [](const Json& r) { return r["kind"] == "list" && r["label"] == "Lockscreen"; }); ++i) {
      loop_.runUntil([] { return false; }, std::chrono::milliseconds(20));
      p = page(path);
    }
    return p;
  }

  // The order of these members matters: `root_` is read from `folder_`, and `darwin_`, `events_`
  // and the host use `loop_`, so each is declared after what it needs.
  test_support::TemporaryFolder folder_;
  fs::path root_ = folder_.path();
  foundation::GlibRunLoop loop_;
  foundation::DarwinNotifyCenter darwin_{loop_};
  std::ostringstream out_;
  EventStream events_{out_, [this] { return loop_.now(); }};
  std::unique_ptr<SettingsWebHost> host_;
  std::vector<std::string> posted_;
  // Twelve characters, within the 8 to 64 that the host accepts for a tab's name. Tests assign
  // another name to act as a second tab.
  std::string tab_ = "tab-one-0001";
};

TEST_F(SettingsWebHostTest, ServesThePagesWithTheirTokenAndAProtectivePolicy) {
  Reply shell = get("/");
  ASSERT_EQ(shell.status, 200);
  // The host puts its token into the page in place of a mark, and the page must send it back with
  // its changes.
  EXPECT_NE(shell.body.find(host_->token()), std::string::npos);
  EXPECT_NE(shell.headers.find("Content-Security-Policy: default-src 'none'; script-src 'self'"), std::string::npos);
  EXPECT_NE(shell.headers.find("X-Content-Type-Options: nosniff"), std::string::npos);
  EXPECT_EQ(get("/device").status, 200);
  EXPECT_EQ(get("/assets/settings.js").status, 200);
  EXPECT_EQ(get("/assets/icons/twitter.png").status, 200);
  // Nothing outside the compiled-in set, however the path is spelled.
  for (const char* path : {"/assets/../CMakeLists.txt", "/assets/%2e%2e/%2e%2e/etc/passwd", "/etc/passwd",
                           "/assets/icons/../../settings.html", "/photo?album=..&name=passwd",
                           "/photo?album=Travel&name=../../../../etc/passwd"}) {
    // Either status will do, since the refusals come from different places: photo() answers 400
    // for a ".." or a slash in a name, and 404 for a name that the folder does not list.
    const int status = get(path).status;
    EXPECT_TRUE(status == 404 || status == 400) << path << " gave " << status;
  }
  EXPECT_EQ(get("/photo?album=Travel&name=IMG_0001.jpg").status, 200);
  // A link among the photos or in place of a wallpaper leads nowhere.
  fs::create_symlink("/etc/passwd", root_ / "var/mobile/Media/Albums/Travel/passwd.jpg");
  // The name is in the folder's listing this time, but photo() looks at the link itself and not at
  // its target, so it finds no regular file.
  EXPECT_EQ(get("/photo?album=Travel&name=passwd.jpg").status, 404);
  fs::create_directories(root_ / "var/mobile/Library/SpringBoard");
  fs::create_symlink("/etc/passwd", root_ / "var/mobile/Library/SpringBoard/LockBackground.jpg");
  EXPECT_EQ(get("/wallpaper/lock.jpg").status, 404);
}

// Nothing is served without proof of the token; the address printed carries it once and is traded
// for a session cookie, which then opens everything.
TEST_F(SettingsWebHostTest, OnlyTheAddressPrintedOpensTheAppAndItsCookieKeepsItOpen) {
  const std::string token = host_->token();
  const std::string port = std::to_string(host_->address().port);
  for (const char* path : {"/", "/device", "/assets/app.css", "/assets/settings.js", "/photo?album=Travel&name=IMG_0001.jpg",
                           "/wallpaper/lock.jpg", "/wallpaper/recent?id=1", "/api/events", "/?token=0123"}) {
    for (const std::string& proof : {std::string(), "Cookie: lumiroll-" + port + "=" + std::string(token.size(), '0') + "\r\n",
                                     "Cookie: lumiroll-1=" + token + "\r\n", std::string(kTokenHeader) + ": nope\r\n"}) {
      Reply r = getWith(path, proof);
      EXPECT_EQ(r.status, 403) << path << " with " << proof;
      EXPECT_EQ(r.body.find(token), std::string::npos) << path << " handed the token out";
      if (!std::string_view(path).starts_with("/api/")) {
        EXPECT_NE(r.body.find("lumiroll desktop settings"), std::string::npos) << path << ": " << r.body;
      }
    }
  }

  const std::string address = host_->openingAddress();
  ASSERT_EQ(address, "http://" + own() + "/?token=" + token);
  const std::string cookieLine = "Set-Cookie: lumiroll-" + port + "=" + token + "; Path=/; HttpOnly; SameSite=Strict";
  Reply opened = getWith("/?token=" + token, "");
  ASSERT_EQ(opened.status, 200);
  EXPECT_NE(opened.headers.find(cookieLine), std::string::npos) << opened.headers;
  // A cookie left by an earlier run on this port does not hide the address's token.
  EXPECT_EQ(getWith("/device?token=" + token, "Cookie: lumiroll-" + port + "=stale\r\n").status, 200);
  // Once held, the cookie is not set again; the token header of the pages' requests does as well.
  EXPECT_EQ(get("/?token=" + token).headers.find("Set-Cookie"), std::string::npos);
  EXPECT_EQ(getWith("/device", std::string(kTokenHeader) + ": " + token + "\r\n").status, 200);
  // A change never takes the token from the address.
  Reply change = exchange(loop_, host_->address().port,
                          "POST /api/page?token=" + token + " HTTP/1.1\r\nHost: " + own() + "\r\nOrigin: http://" + own() +
                              "\r\nConnection: close\r\nContent-Length: 2\r\n\r\n{}");
  EXPECT_EQ(change.status, 403);

  // With the cookie, photos come whole, however many pieces they are sent in.
  std::string large(3 * kFilePiece + 17, '\0');
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 7 + i / 251);
  std::ofstream(root_ / "var/mobile/Media/Albums/Travel/large.jpg", std::ios::binary) << large;
  Reply photo = get("/photo?album=Travel&name=large.jpg");
  ASSERT_EQ(photo.status, 200);
  EXPECT_NE(photo.headers.find("Content-Length: " + std::to_string(large.size())), std::string::npos) << photo.headers;
  EXPECT_TRUE(photo.body == large) << "got " << photo.body.size() << " bytes of " << large.size();
  EXPECT_EQ(get("/photo?album=Travel&name=IMG_0001.jpg").body.size(),
            fs::file_size(root_ / "var/mobile/Media/Albums/Travel/IMG_0001.jpg"));
}

// The pages' small pictures: a small JPEG made from the photo, never the photo itself; a photo that
// cannot be read is refused with the reason, and the host goes on serving.
TEST_F(SettingsWebHostTest, AThumbnailIsASmallFittedJpegAndABadPhotoIsRefusedWithItsReason) {
  const fs::path travel = root_ / "var/mobile/Media/Albums/Travel";
  Reply thumb = get("/photo?album=Travel&name=IMG_0001.jpg&size=thumb");
  ASSERT_EQ(thumb.status, 200) << thumb.body;
  EXPECT_NE(thumb.headers.find("Content-Type: image/jpeg"), std::string::npos) << thumb.headers;
  EXPECT_NE(thumb.headers.find("Content-Length: " + std::to_string(thumb.body.size())), std::string::npos);
  EXPECT_LT(thumb.body.size() * 5, fs::file_size(travel / "IMG_0001.jpg"));
  std::ofstream(root_ / "thumb.jpg", std::ios::binary) << thumb.body;
  const auto size = imaging::photoSize(root_ / "thumb.jpg");
  ASSERT_TRUE(size);
  const auto photo = imaging::photoSize(travel / "IMG_0001.jpg");
  EXPECT_EQ(std::max(size->width, size->height), PhotoThumbnails::kEdge);
  EXPECT_EQ(size->width > size->height, photo->width > photo->height);

  std::ofstream(travel / "broken.jpg", std::ios::binary) << "\xff\xd8\xff\xe0 no more of a JPEG than this";
  std::ofstream(travel / "notes.txt") << "a note left among the photos\n";
  struct Case {
    const char* query;
    int status;
    const char* says;
  } cases[] = {
      {"album=Travel&name=broken.jpg&size=thumb", 415, "this photo cannot be shown: "},
      {"album=Travel&name=notes.txt&size=thumb", 415, "this photo cannot be shown: "},
      {"album=Travel&name=IMG_0099.jpg&size=thumb", 404, "the library has no such photo"},
      {"album=Nowhere&name=IMG_0001.jpg&size=thumb", 404, "the library has no such photo"},
      {"album=Travel&name=IMG_0001.jpg&size=huge", 400, "\"thumb\""},
      {"album=Travel&name=..&size=thumb", 400, "\"album\" and \"name\""},
  };
  for (const Case& c : cases) {
    Reply r = get(std::string("/photo?") + c.query);
    EXPECT_EQ(r.status, c.status) << c.query << ": " << r.body;
    EXPECT_NE(r.body.find(c.says), std::string::npos) << c.query << ": " << r.body;
    EXPECT_EQ(r.body.find(root_.string()), std::string::npos) << r.body;
  }
  // The photo itself is still served whole, and the host still serves its pages.
  EXPECT_EQ(get("/photo?album=Travel&name=IMG_0001.jpg").body.size(), fs::file_size(travel / "IMG_0001.jpg"));
  EXPECT_EQ(get("/").status, 200);
}

TEST_F(SettingsWebHostTest, RefusesForeignHostsOriginsTokensAndLargeBodies) {
  const std::string before = "{\"path\": []}";
  EXPECT_EQ(get("/", "evil.example").status, 421);
  EXPECT_EQ(get("/", "127.0.0.1:1").status, 421);
  EXPECT_EQ(post("/api/page", before, "http://evil.example").status, 403);
  EXPECT_EQ(post("/api/page", before, "", "0123").status, 403);
  EXPECT_EQ(getWith("/api/events", "").status, 403);
  EXPECT_EQ(post("/api/page", std::string(kMaxRequestBody + 1, ' ')).status, 413);
  EXPECT_EQ(post("/api/page", before).status, 200);
}

TEST_F(SettingsWebHostTest, AChangeGoesThroughTheRowsSetterAndItsNotification) {
  const std::vector<std::string> lumiroll = {"lumirollSettings"};
  Json p = page(lumiroll);
  EXPECT_EQ(p["title"], "Lumiroll");
  Json shuffle = row(p, "Shuffle wallpapers");
  EXPECT_EQ(shuffle["kind"], "switch");
  EXPECT_EQ(shuffle["value"], false);
  Reply r = set(lumiroll, shuffle, true);
  ASSERT_EQ(r.status, 200) << r.body;
  // The reply to a change already carries the page as it stands afterwards, so the browser needs
  // no second request.
  EXPECT_EQ(row(Json::parse(r.body)["page"], "Shuffle wallpapers")["value"], true);
  ASSERT_TRUE(file());
  EXPECT_EQ(file()->at("shuffleLumiroll"), plist::Value(true));
  // The notification is delivered by the loop, not during the set. The next check also proves that
  // one change posts exactly once.
  loop_.runUntilIdle();
  EXPECT_EQ(posted_, (std::vector<std::string>{"com.dervaki.lumiroll/reloadLumirollSettings"}));

  // The blur slider and the interval field take their own types.
  const std::vector<std::string> blur = {"lumirollSettings", "blurSettingsLumiroll"};
  // The slider's number is stored as a number, while the text field below stores "90" as a string,
  // although it looks like one.
  ASSERT_EQ(set(blur, row(page(blur), "blurStrengthLumiroll"), 12.5).status, 200);
  EXPECT_EQ(file()->at("blurStrengthLumiroll"), plist::Value(12.5));
  const std::vector<std::string> tempovue = {"tempovueSettings"};
  ASSERT_EQ(set(tempovue, row(page(tempovue), "tempovueTime"), "90").status, 200);
  EXPECT_EQ(file()->at("tempovueTime"), plist::Value(std::string("90")));
}

// The reply is written once, its revision spliced in: it must read as the page with its revision
// last, and the revision follow the page's own text.
TEST_F(SettingsWebHostTest, AReplyIsThePageWithTheRevisionOfItsOwnText) {
  const std::vector<std::string> lumiroll = {"lumirollSettings"};
  Reply shown = post("/api/page", Json{{"path", lumiroll}}.dump());
  ASSERT_EQ(shown.status, 200) << shown.body;
  const Json reply = Json::parse(shown.body, nullptr, false);
  ASSERT_TRUE(reply.is_object()) << shown.body;
  EXPECT_EQ(shown.body, reply.dump());
  ASSERT_EQ(reply.size(), 1u);
  Json p = reply["page"];
  ASSERT_EQ(p.back(), p["revision"]);
  const std::string revision = p["revision"];
  p.erase("revision");
  EXPECT_EQ(revision, std::to_string(std::hash<std::string>{}(p.dump())));
  // A change gives another page and another revision; the same page again, the same one.
  Reply changed = set(lumiroll, row(p, "Shuffle wallpapers"), true);
  ASSERT_EQ(changed.status, 200) << changed.body;
  EXPECT_NE(Json::parse(changed.body)["page"]["revision"], revision);
  EXPECT_EQ(Json::parse(changed.body)["page"]["revision"], page(lumiroll)["revision"]);
}

TEST_F(SettingsWebHostTest, BadChangesAreRefusedAndChangeNothing) {
  const std::vector<std::string> lumiroll = {"lumirollSettings"};
  Json enabled = row(page(lumiroll), "Enabled");
  // A complete, valid change. Each case made by with() replaces some of its keys and keeps the
  // rest.
  const Json ok{{"path", lumiroll}, {"op", "set"}, {"row", enabled["index"]}, {"id", enabled["id"]}, {"value", false}};
  auto with = [&ok](const Json& changes) {
    Json body = ok;
    body.update(changes);
    return body.dump();
  };
  // The statuses fall into three groups: 400 for a request of the wrong form, 422 for an operation
  // or value that the row or page does not take, and 409 for a path or row that does not match the
  // page as it is now.
  const struct {
    const char* what;
    std::string body;
    int status;
  } cases[] = {
      {"not JSON", "{\"path\": [", 400},
      {"not an object", "[1, 2]", 400},
      {"unknown op", Json{{"path", lumiroll}, {"op", "fly"}}.dump(), 400},
      {"no row", Json{{"path", lumiroll}, {"op", "set"}, {"value", false}}.dump(), 400},
      {"a text for a switch", with({{"value", "off"}}), 422},
      {"a number for a switch", with({{"value", 0}}), 422},
      {"no time", with({{"op", "pick"}, {"value", "25:00"}}), 422},
      {"a time for a row with no picker", with({{"op", "pick"}, {"value", "08:00"}}), 422},
      {"another row's identifier", with({{"id", "shuffleLumiroll"}}), 409},
      {"a row past the end", with({{"row", 999}}), 409},
      {"a path that opens nothing", with({{"path", {"nowhere"}}}), 409},
      {"no tab", with({{"tab", 5}}), 400},
      {"a tab id that is no plain name", with({{"tab", "../../etc/passwd"}}), 400},
      {"edit mode on a page without one", with({{"op", "edit"}, {"value", true}}), 422},
      {"a value for a link row", with({{"row", row(page(lumiroll), "Blur settings")["index"]}, {"id", "blurSettingsLumiroll"}}), 422},
  };
  for (const auto& c : cases) {
    Reply r = post("/api/act", c.body);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
    EXPECT_FALSE(r.body.empty()) << c.what;
  }
  // Checked once after all the cases: no file exists yet, so a single write by one of them would
  // show here.
  EXPECT_FALSE(file()) << "a refused change wrote the file";
  loop_.runUntilIdle();
  EXPECT_TRUE(posted_.empty());
  // The unchanged body still works, which shows that the row's index and identifier were good
  // throughout the cases.
  ASSERT_EQ(post("/api/act", ok.dump()).status, 200);
  EXPECT_EQ(file()->at("lumirollEnabled"), plist::Value(false));
}

TEST_F(SettingsWebHostTest, AWriteThatFailsIsReportedNotShownAsDone) {
  // A folder where the file should be: every write of it fails.
  fs::create_directories(root_ / fs::path(preferences_file::kPath).relative_path());
  const std::vector<std::string> lumiroll = {"lumirollSettings"};
  // The host compares the count of failed writes before and after the action, and a higher count
  // turns the reply into a 500.
  Reply r = set(lumiroll, row(page(lumiroll), "Shuffle wallpapers"), true);
  EXPECT_EQ(r.status, 500) << r.body;
  EXPECT_NE(r.body.find("could not be written"), std::string::npos);
  // Asks for the page again, since the switch must show the stored value and not the one that
  // failed to be written.
  EXPECT_EQ(row(page(lumiroll), "Shuffle wallpapers")["value"], false);
  loop_.runUntilIdle();
  EXPECT_TRUE(posted_.empty());
}

TEST_F(SettingsWebHostTest, AlbumRowsArriveAfterTheScanAndAChooserSetsTheEntry) {
  const std::vector<std::string> lumiroll = {"lumirollSettings"};
  Json p = pageWithAlbums(lumiroll);
  Json albums = row(p, "Lockscreen");
  ASSERT_EQ(albums["opens"], "page");
  const std::vector<std::string> chooser = {"lumirollSettings", albums["step"]};
  Json entries = page(chooser);
  EXPECT_EQ(entries["title"], "Lockscreen");
  // The album's name arrives as data, to be shown as text.
  Json evil = row(entries, "<img src=x onerror=alert(1)>");
  ASSERT_EQ(evil["kind"], "entry");
  // Beside each album entry, what the album holds: the count and the first photo for a thumbnail.
  EXPECT_EQ(evil["album"], (Json{{"photos", 1}, {"cover", "IMG_0001.jpg"}}));
  EXPECT_EQ(row(entries, "Travel")["label"], "Travel") << "the bundle's row is kept as it is";
  Reply r = post("/api/act", Json{{"path", chooser}, {"op", "tap"}, {"row", evil["index"]}, {"id", nullptr}}.dump());
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(file()->at("albumNameLockscreenLumiroll"), plist::Value(std::string("<img src=x onerror=alert(1)>")));
  // Back on the root page, then forward again, as the browser's buttons do: the new Lumiroll page
  // has its album rows only once its scan has ended, and shows itself until then.
  EXPECT_EQ(page({})["title"], "Lumiroll");
  EXPECT_EQ(page(chooser)["path"], Json(lumiroll));
  pageWithAlbums(lumiroll);
  EXPECT_EQ(page(chooser)["path"], Json(chooser));
}

TEST_F(SettingsWebHostTest, MomentsAreAddedWithThePickerAndSaveAndDeletedInEditMode) {
  const std::vector<std::string> moments = {"tempovueSettings", "tempovueMoments"};
  const std::vector<std::string> add = {"tempovueSettings", "tempovueMoments", "Add moment"};
  Json adding = page(add);
  EXPECT_EQ(adding["button"], "Save");
  Json picker = row(adding, "momentDatePicker");
  ASSERT_EQ(post("/api/act", Json{{"path", add}, {"op", "pick"}, {"row", picker["index"]}, {"id", picker["id"]}, {"value", "21:30"}}.dump()).status, 200);
  Reply saved = post("/api/act", Json{{"path", add}, {"op", "save"}}.dump());
  ASSERT_EQ(saved.status, 200) << saved.body;
  // Save closes the page: the reply is the moments list, with the new moment.
  Json list = Json::parse(saved.body)["page"];
  EXPECT_EQ(list["path"], Json(moments));
  EXPECT_TRUE(list["editable"]);
  Json moment = row(list, "21:30");
  EXPECT_TRUE(moment["deletable"]);
  EXPECT_FALSE(row(list, "Add moment")["deletable"]);
  EXPECT_EQ(file()->at("moments"), plist::Value(plist::Array{plist::Value(std::string("21:30"))}));
  // The same time again, typed another way, is refused with a message and stores nothing.
  picker = row(page(add), "momentDatePicker");
  ASSERT_EQ(post("/api/act", Json{{"path", add}, {"op", "pick"}, {"row", picker["index"]}, {"id", picker["id"]}, {"value", "9:30 pm"}}.dump()).status, 200);
  Reply again = post("/api/act", Json{{"path", add}, {"op", "save"}}.dump());
  EXPECT_EQ(again.status, 422);
  EXPECT_EQ(again.body, "21:30 is a moment already: each time is listed once\n");
  EXPECT_EQ(file()->at("moments"), plist::Value(plist::Array{plist::Value(std::string("21:30"))}));
  ASSERT_EQ(post("/api/act", Json{{"path", moments}, {"op", "delete"}, {"row", moment["index"]}, {"id", "21:30"}}.dump()).status, 200);
  EXPECT_EQ(file()->at("moments"), plist::Value(plist::Array{}));
}

// Each tab has its own pages: what one holds between requests (a picker's time, the album rows of
// its page, edit mode) stays while another tab works elsewhere, and nothing is scanned again.
TEST_F(SettingsWebHostTest, TabsKeepTheirOwnPagesPickersAndEditMode) {
  const std::vector<std::string> add = {"tempovueSettings", "tempovueMoments", "Add moment"};
  const std::vector<std::string> lumiroll = {"lumirollSettings"};
  const std::vector<std::string> tempovue = {"tempovueSettings"};
  const std::string one = "tab-one-0001", two = "tab-two-0002";
  // Names the tab in the body, so post() leaves it alone and `tab_` plays no part.
  auto pageOf = [&](const std::string& tab, const std::vector<std::string>& path) {
    Reply r = post("/api/page", Json{{"tab", tab}, {"path", path}}.dump());
    EXPECT_EQ(r.status, 200) << r.body;
    return Json::parse(r.body, nullptr, false)["page"];
  };
  // One tab picks a time; the other opens pages meanwhile; the first saves what it picked.
  Json picker = row(pageOf(one, add), "momentDatePicker");
  // Four digits without a colon count as a time too: "0830" is stored as "08:30" below.
  ASSERT_EQ(post("/api/act", Json{{"tab", one}, {"path", add}, {"op", "pick"}, {"row", picker["index"]},
                                  {"id", picker["id"]}, {"value", "0830"}}.dump()).status, 200);
  pageOf(two, lumiroll);
  pageOf(two, {});
  // Asking again for the path already open keeps the same page and its picked time. The title
  // comes from the page beneath it on this tab's own stack.
  EXPECT_EQ(pageOf(one, add)["backTitle"], "Moments");
  ASSERT_EQ(post("/api/act", Json{{"tab", one}, {"path", add}, {"op", "save"}}.dump()).status, 200);
  EXPECT_EQ(file()->at("moments"), plist::Value(plist::Array{plist::Value(std::string("08:30"))}));

  // Two tabs under the two modes: once each page's scan has ended, asking again scans nothing and
  // the album rows stay.
  tab_ = one;
  pageWithAlbums(lumiroll);
  // pageWithAlbums() takes no tab, so the second tab is chosen through the default that post()
  // fills in.
  tab_ = two;
  pageWithAlbums(tempovue);
  for (int i = 0; i < 4; ++i) {
    for (const auto& [tab, path] : {std::pair{one, lumiroll}, std::pair{two, tempovue}}) {
      Json p = pageOf(tab, path);
      EXPECT_EQ(row(p, "Lockscreen")["kind"], "list") << tab;
      // The revision is a hash of the page's JSON, so two equal ones in a row mean that the
      // browser has nothing to redraw.
      EXPECT_EQ(p["revision"], pageOf(tab, path)["revision"]) << "nothing changed, yet the page differs";
    }
  }

  // Edit mode belongs to the tab that turned it on.
  const std::vector<std::string> moments = {"tempovueSettings", "tempovueMoments"};
  Reply edited = post("/api/act", Json{{"tab", one}, {"path", moments}, {"op", "edit"}, {"value", true}}.dump());
  ASSERT_EQ(edited.status, 200) << edited.body;
  EXPECT_TRUE(Json::parse(edited.body)["page"]["editing"]);
  EXPECT_FALSE(pageOf(two, moments)["editing"]);
  EXPECT_TRUE(pageOf(one, moments)["editing"]);
  EXPECT_EQ(host_->tabs(), 2u);
}

TEST_F(SettingsWebHostTest, TheTabsKeptAreBoundedTheLongestUnusedGoingFirst) {
  const std::vector<std::string> moments = {"tempovueSettings", "tempovueMoments"};
  // "tab-1000" has exactly 8 characters, the shortest name the host accepts. Starting from 1000
  // keeps the names at that length.
  auto tabName = [](std::size_t i) { return "tab-" + std::to_string(1000 + i); };
  // Asking for the page also counts as using the tab, and creates a session if there is none. A
  // new session starts with edit mode off, which is how a dropped tab is recognized.
  auto editing = [&](const std::string& tab) {
    Reply r = post("/api/page", Json{{"tab", tab}, {"path", moments}}.dump());
    return Json::parse(r.body, nullptr, false)["page"]["editing"] == true;
  };
  // Fills every place, with edit mode turned on in each tab as the mark that its session survived.
  for (std::size_t i = 0; i < TabSessions::kMaxTabs; ++i) {
    ASSERT_EQ(post("/api/act", Json{{"tab", tabName(i)}, {"path", moments}, {"op", "edit"}, {"value", true}}.dump()).status, 200);
  }
  EXPECT_TRUE(editing(tabName(0)));  // now the most recently used
  // One tab too many. Tab 0 was just used, so tab 1 is now the longest unused and has to make
  // room.
  ASSERT_EQ(post("/api/page", Json{{"tab", "tab-newcomer"}, {"path", Json::array()}}.dump()).status, 200);
  EXPECT_EQ(host_->tabs(), TabSessions::kMaxTabs);
  EXPECT_TRUE(editing(tabName(0)));
  // Must come last: asking for the dropped tab creates it anew, which pushes out another one.
  EXPECT_FALSE(editing(tabName(1))) << "the longest unused tab was kept";
}

// A tab whose pages were dropped for others cannot save a time it no longer holds: Save is refused
// rather than storing the time of the page opened anew; once reloaded, it works again.
TEST_F(SettingsWebHostTest, AnExpiredTabsSaveIsRefusedNeverStoredAsNow) {
  const std::vector<std::string> add = {"tempovueSettings", "tempovueMoments", "Add moment"};
  Json picker = row(page(add), "momentDatePicker");
  const std::string pick = Json{{"path", add}, {"op", "pick"}, {"row", picker["index"]}, {"id", picker["id"]}, {"value", "21:30"}}.dump();
  ASSERT_EQ(post("/api/act", pick).status, 200);
  for (std::size_t i = 0; i < TabSessions::kMaxTabs; ++i)
    ASSERT_EQ(post("/api/page", Json{{"tab", "tab-other-" + std::to_string(i)}, {"path", Json::array()}}.dump()).status, 200);
  Reply saved = post("/api/act", Json{{"path", add}, {"op", "save"}}.dump());
  EXPECT_EQ(saved.status, 409);
  EXPECT_EQ(saved.body, "this page was open too long: reload it\n");
  EXPECT_FALSE(file()) << "an expired tab's Save stored a time";
  // Reloaded: the page is the tab's again.
  ASSERT_EQ(post("/api/act", pick).status, 200);
  ASSERT_EQ(post("/api/act", Json{{"path", add}, {"op", "save"}}.dump()).status, 200);
  EXPECT_EQ(file()->at("moments"), plist::Value(plist::Array{plist::Value(std::string("21:30"))}));
}

TEST_F(SettingsWebHostTest, ATypedTimeIsStoredAsTypedAndANoTimeIsRefusedUntilTheNextPick) {
  const std::vector<std::string> add = {"tempovueSettings", "tempovueMoments", "Add moment"};
  Json picker = row(page(add), "momentDatePicker");
  auto pick = [&](const std::string& typed) {
    return post("/api/act", Json{{"path", add}, {"op", "pick"}, {"row", picker["index"]}, {"id", picker["id"]}, {"value", typed}}.dump());
  };
  for (const char* bad : {"2561", "", "13:00 PM"}) {
    Reply r = pick(bad);
    EXPECT_EQ(r.status, 422) << bad;
    // The page shows the refusal on the picker's row, and Save stores nothing while it stands.
    Json refused = row(page(add), "momentDatePicker")["refused"];
    EXPECT_EQ(refused["typed"], bad);
    EXPECT_EQ(refused["message"].get<std::string>() + "\n", r.body);
    EXPECT_EQ(post("/api/act", Json{{"path", add}, {"op", "save"}}.dump()).status, 422) << bad;
  }
  EXPECT_FALSE(file()) << "a refused time was stored";
  ASSERT_EQ(pick("21:05").status, 200);
  EXPECT_FALSE(row(page(add), "momentDatePicker").contains("refused"));
  ASSERT_EQ(post("/api/act", Json{{"path", add}, {"op", "save"}}.dump()).status, 200);
  EXPECT_EQ(file()->at("moments"), plist::Value(plist::Array{plist::Value(std::string("21:05"))}));
}

TEST_F(SettingsWebHostTest, AnIntervalTheHostWillNotUseSaysSo) {
  const std::vector<std::string> tempovue = {"tempovueSettings"};
  const struct {
    const char* typed;
    bool noted;
  } cases[] = {{"abc", true}, {"0", true}, {"-5", true}, {"99999999999", true}, {"2147483648", true}, {"\u200f300", true}, {"1e9", true}, {"", false}, {"90", false}};
  for (const auto& c : cases) {
    Reply r = set(tempovue, row(page(tempovue), "tempovueTime"), c.typed);
    ASSERT_EQ(r.status, 200) << r.body;
    Json field = row(Json::parse(r.body)["page"], "tempovueTime");
    EXPECT_EQ(field["value"], c.typed);
    EXPECT_EQ(field.contains("note"), c.noted) << c.typed;
    // In the words of `lumiroll check`, also for a number too large for the host.
    if (c.noted) {
      EXPECT_EQ(field["note"], "tempovueTime '" + std::string(c.typed) +
                                   "' is no interval of whole seconds from 1 to 2147483647: the tweak uses 60 seconds instead");
    }
    EXPECT_EQ(field["name"], "Interval");
    EXPECT_EQ(field["unit"], "seconds");
  }
}

TEST_F(SettingsWebHostTest, ALinkOpensItsWebAddressAndTheDeviceViewSaysNoHostIsReached) {
  Json root = page({});
  Json github = row(root, "github");
  Reply r = post("/api/act", Json{{"path", Json::array()}, {"op", "tap"}, {"row", github["index"]}, {"id", "github"}}.dump());
  ASSERT_EQ(r.status, 200) << r.body;
  // The tap opens nothing on the server's side. The address is handed over in this one reply, and
  // the host forgets it afterwards.
  EXPECT_EQ(Json::parse(r.body)["open"], "https://github.com/quillorbat");
  EXPECT_EQ(post("/api/device", "{\"op\": \"lock\"}").status, 503);
  // The operation's name is checked before the device, so an unknown one gets 400 even when no
  // host can be reached.
  EXPECT_EQ(post("/api/device", "{\"op\": \"explode\"}").status, 400);
}

}  // namespace
}  // namespace hosts::web

namespace hosts::web {
namespace {

// Names as folders may have them: bytes, not always UTF-8. `carried`: the preferences file (XML) can
// hold the name as it is; the others it holds with U+FFFD for what XML cannot carry.
const struct HostileName {
  std::string name;
  bool carried;
} kHostileNames[] = {
    {"Caf\xe9", false},                                  // Latin-1
    {"\xff\xfe\x80 raw", false},                         // never UTF-8
    {"tab\there\x01\x7f line\nbreak", false},             // control characters
    {"<img src=x onerror=alert(2)>&amp;\"' \\", true},    // markup
    {std::string(255, 'L'), true},                       // as long as a name can be
    {"\xe2\x80\xae" "gpj.exe\xe2\x80\xac", true},          // right-to-left override
    {"\xe2\x80\x8f\xd8\xb9\xd8\xb1\xd8\xa8\xd9\x8a", true},  // right-to-left mark, Arabic
    {"Caf\xc3\xa9 \xf0\x9f\x93\xb7", true},                // UTF-8 proper
};

// How a folder's name is shown: as the library names the album, what the preferences file cannot carry
// replaced.
std::string shown(const std::string& name) { return photos::albumName(name); }

std::string percentEncoded(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%%%02X", c);
    out += hex;
  }
  return out;
}

class HostileNamesTest : public SettingsWebHostTest {
 protected:
  HostileNamesTest() {
    std::vector<std::pair<std::string, int>> albums;
    for (const auto& h : kHostileNames) albums.emplace_back(h.name, 1);
    EXPECT_FALSE(demo::writeSampleAlbums(root_ / "var/mobile/Media/Albums", albums));
  }
};

// Every page reached from the root, by its links, answers; the album choosers show each name and
// store the folder's own bytes; the photos are found by those bytes.
TEST_F(HostileNamesTest, EveryPageShowsThemAndAChoiceStoresTheFoldersOwnName) {
  std::vector<std::vector<std::string>> pending = {{}};
  std::set<std::vector<std::string>> seen;
  std::vector<std::vector<std::string>> choosers;
  while (!pending.empty()) {
    const std::vector<std::string> path = pending.back();
    pending.pop_back();
    if (!seen.insert(path).second || path.size() > 4) continue;
    // A mode's page has its album rows once its scan has ended.
    const bool modePage = path.size() == 1 && (path[0] == "lumirollSettings" || path[0] == "tempovueSettings");
    const Json p = modePage ? pageWithAlbums(path) : page(path);
    ASSERT_TRUE(p.is_object()) << "no page for " << Json(path).dump();
    bool listsAlbums = false;
    for (const auto& row : p["rows"]) {
      if (row["label"] == shown(kHostileNames[0].name)) listsAlbums = true;
      if (row.value("opens", "") != "page") continue;
      std::vector<std::string> next = path;
      next.push_back(row["step"]);
      pending.push_back(next);
    }
    if (listsAlbums) choosers.push_back(path);
  }
  EXPECT_GE(seen.size(), 8u) << "the crawl reached few pages";
  ASSERT_FALSE(choosers.empty()) << "no album chooser shows the names";

  const std::vector<std::string> chooser = choosers.front();
  pageWithAlbums({chooser.front()});
  for (const auto& [name, carried] : kHostileNames) {
    Json entry = row(page(chooser), shown(name));
    Reply r = post("/api/act", Json{{"path", chooser}, {"op", "tap"}, {"row", entry["index"]}, {"id", entry["id"]}}.dump());
    ASSERT_EQ(r.status, 200) << r.body;
    // The file holds the folder's name as it is, where XML can carry it, whichever key the chooser sets.
    const auto saved = file();
    ASSERT_TRUE(saved);
    bool stored = false;
    for (const auto& [key, value] : *saved) {
      const std::string* text = value.get<std::string>();
      stored |= text && (carried ? *text == name : *text != name && !text->empty());
    }
    EXPECT_TRUE(stored) << "the file lacks the album's name " << Json(shown(name)).dump();
    // The album is named as the file holds it, so the stored choice shows as chosen, whatever its bytes.
    EXPECT_EQ(Json::parse(r.body)["page"]["chosen"], entry["index"].get<int>() - 1) << shown(name);
    EXPECT_EQ(get("/photo?album=" + percentEncoded(name) + "&name=IMG_0001.jpg").status, 200) << shown(name);
  }
  // Every page again, with the names now in the file.
  for (const auto& path : seen) EXPECT_EQ(post("/api/page", Json{{"path", path}}.dump()).status, 200) << Json(path).dump();
}

}  // namespace
}  // namespace hosts::web

namespace hosts::web {
namespace {

// A home-screen host as the device view sees it: it answers with the status given, or, stopped,
// keeps every answer back until told.
class FakeDevice final : public DeviceControl {
 public:
  void call(const std::string& method, const std::string& listener,
            std::function<void(std::optional<std::string>)> done) override {
    calls.push_back(method + (listener.empty() ? "" : " " + listener));
    if (stopped) return heldCalls.push_back(std::move(done));
    done(std::nullopt);
  }
  void status(std::function<void(std::optional<std::string>, std::string)> done) override {
    if (stopped) return heldStatus.push_back(std::move(done));
    done(statusJson, "");
  }
  void onEvent(std::function<void(const std::string&)> e) override { event = std::move(e); }

  bool stopped = false;
  std::string statusJson = R"({"locked": false})";
  std::vector<std::string> calls;
  std::vector<std::function<void(std::optional<std::string>)>> heldCalls;
  std::vector<std::function<void(std::optional<std::string>, std::string)>> heldStatus;
  std::function<void(const std::string&)> event;
};

class DeviceViewTest : public SettingsWebHostTest {
 protected:
  static constexpr std::chrono::milliseconds kDeadline{400};
  DeviceViewTest() {
    host_.reset();
    SettingsWebOptions options;
    options.app.root = root_;
    options.listen = ListenAddress{"127.0.0.1", 0};
    options.deviceDeadline = kDeadline;
    host_ = std::make_unique<SettingsWebHost>(options, loop_, darwin_, events_, &device_);
    auto failure = host_->start();
    EXPECT_FALSE(failure) << *failure;
  }
  FakeDevice device_;
};

TEST_F(DeviceViewTest, AHostThatDoesNotAnswerHoldsUpNoOtherRequestAndIsSaidToAtTheDeadline) {
  device_.stopped = true;
  const auto start = std::chrono::steady_clock::now();
  Exchange lock(loop_, host_->address().port, postRequest("/api/device", R"({"op": "lock"})"));
  Exchange status(loop_, host_->address().port, postRequest("/api/device", R"({"op": "status"})"));
  // Meanwhile the pages, their style and their changes are answered at once.
  EXPECT_EQ(get("/assets/app.css").status, 200);
  EXPECT_EQ(page({"lumirollSettings"})["title"], "Lumiroll");
  EXPECT_EQ(get("/device").status, 200);
  EXPECT_FALSE(lock.done() || status.done()) << "the device requests were answered before the deadline";
  for (Exchange* e : {&lock, &status}) {
    Reply r = e->wait(loop_);
    EXPECT_EQ(r.status, 504);
    EXPECT_EQ(r.body, "the home-screen host is not answering\n");
  }
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, kDeadline);
  EXPECT_LT(took, kDeadline + std::chrono::seconds(3));
  EXPECT_EQ(device_.calls, std::vector<std::string>{"Lock"});
  // The host's late answers change nothing, and once it answers again so does the view.
  for (auto& done : device_.heldCalls) done(std::nullopt);
  for (auto& done : device_.heldStatus) done(R"({"locked": true})", "");
  loop_.runUntilIdle();
  device_.stopped = false;
  Reply answered = post("/api/device", R"({"op": "activator", "listener": "com.example.listener"})");
  EXPECT_EQ(answered.status, 200) << answered.body;
  EXPECT_EQ(device_.calls.back(), "Activator com.example.listener");
}

// The device view with the names the host reports: its status and the wallpapers it applied.
TEST_F(DeviceViewTest, ShowsTheHostsHostileNames) {
  Json status = Json::object();
  Json screens = Json::array();
  fs::create_directories(root_ / "var/mobile/Library/SpringBoard");
  std::ofstream(root_ / "var/mobile/Library/SpringBoard/applied.jpg", std::ios::binary) << "jpeg bytes";
  for (const auto& [name, carried] : kHostileNames) {
    // The host names albums as its library does; a photo's name is the file's, its invalid bytes replaced
    // as the host's event stream replaces them.
    screens.push_back(Json{{"album", shown(name)}, {"photo", name + ".jpg"}});
    device_.event(Json{{"event", "wallpaper"}, {"screen", "lock"}, {"album", shown(name)}, {"asset", name},
                       {"path", "var/mobile/Library/SpringBoard/applied.jpg"}}
                      .dump(-1, ' ', false, Json::error_handler_t::replace));
  }
  // A line with raw bytes is passed over, not a crash.
  device_.event("{\"event\": \"wallpaper\", \"album\": \"Caf\xe9\", \"path\": \"var/mobile/Library/SpringBoard/applied.jpg\"}");
  status["screens"] = screens;
  status["lockScreen"] = screens[0];
  device_.statusJson = status.dump(-1, ' ', false, Json::error_handler_t::replace);
  Reply r = post("/api/device", R"({"op": "status"})");
  ASSERT_EQ(r.status, 200) << r.body;
  const Json answer = Json::parse(r.body, nullptr, false);
  ASSERT_TRUE(answer.is_object());
  ASSERT_EQ(answer["screens"].size(), std::size(kHostileNames));
  ASSERT_EQ(answer["recent"].size(), std::min<std::size_t>(std::size(kHostileNames), RecentWallpapers::kKept));
  for (std::size_t i = 0; i < std::size(kHostileNames); ++i) {
    EXPECT_EQ(answer["screens"][i]["album"], shown(kHostileNames[i].name));
    EXPECT_EQ(answer["recent"][std::size(kHostileNames) - 1 - i]["album"], shown(kHostileNames[i].name));
  }
  const Reply image = get("/wallpaper/recent?id=" + std::to_string(answer["recent"][0]["id"].get<int>()));
  EXPECT_EQ(image.status, 200);
  EXPECT_EQ(image.body, "jpeg bytes");
  EXPECT_EQ(get("/device").status, 200);
}

}  // namespace
}  // namespace hosts::web
