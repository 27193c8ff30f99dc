#include "hosts/settings_web/settings_web_host.h"

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <variant>

#include "hosts/control_client/home_screen_client.h"
#include "hosts/settings_web/embedded_assets.h"
#include "hosts/settings_web/moment_rules.h"
#include "hosts/settings_web/page_json.h"
#include "hosts/settings_web/refusal.h"
#include "hosts/settings_web/typed_time.h"
#include "platform/foundation/plist.h"
#include "platform/imaging/wallpaper_store.h"
#include "platform/photos/folder_scan.h"
#include "platform/preferences/editable_list_controller.h"
#include "preferences_file/keys.h"

namespace hosts::web {
namespace {

using preferences::CellType;

std::variant<Json, Refused> bodyOf(const Request& r) {
  Json body = Json::parse(r.body, nullptr, false);
  if (body.is_discarded() || !body.is_object()) return Refused{RefusalKind::Malformed, "the request body is no JSON object"};
  return body;
}

// The bus methods of the device view's ops ("status" asks the status alone).
const std::map<std::string, std::string>& deviceMethods() {
  static const std::map<std::string, std::string> methods = {
      {"lock", "Lock"}, {"unlock", "Unlock"}, {"legibility", "Legibility"}, {"activator", "Activator"}};
  return methods;
}

// What a device request asks: {"op"} and, for "activator", {"listener"}.
struct DeviceAsk {
  std::string op;
  std::string listener;
};

std::variant<DeviceAsk, Refused> deviceAskOf(const Request& r) {
  auto parsed = bodyOf(r);
  if (auto* refused = std::get_if<Refused>(&parsed)) return std::move(*refused);
  const Json& body = std::get<Json>(parsed);
  if (!body.contains("op") || !body["op"].is_string()) return Refused{RefusalKind::Malformed, "\"op\" names what to do"};
  DeviceAsk ask{body["op"]};
  if (ask.op == "activator") {
    if (!body.contains("listener") || !body["listener"].is_string())
      return Refused{RefusalKind::Unsuitable, "\"activator\" needs a \"listener\""};
    ask.listener = body["listener"];
  } else if (ask.op != "status" && !deviceMethods().count(ask.op)) {
    return Refused{RefusalKind::Malformed, "unknown op '" + ask.op + "'"};
  }
  return ask;
}

std::variant<std::vector<std::string>, Refused> pathOf(const Json& body) {
  std::vector<std::string> path;
  if (!body.contains("path")) return path;
  const Json& p = body["path"];
  if (!p.is_array() || p.size() > 16) return Refused{RefusalKind::Malformed, "\"path\" is a short array of row names"};
  for (const auto& step : p) {
    if (!step.is_string()) return Refused{RefusalKind::Malformed, "\"path\" holds row names"};
    path.push_back(step.get<std::string>());
  }
  return path;
}

// Album and photo names are folder names, bytes that need not be UTF-8: shown with each invalid
// sequence replaced, while the pages keep the bytes themselves for the file system.
std::string textOf(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

Response json(const Json& j) { return Response{200, "application/json", textOf(j)}; }

// What the user's control hands on, as the control's input text; refuses a value of the wrong type.
std::variant<std::string, Refused> inputFor(const preferences::Specifier& row, const Json& value) {
  switch (row.cellType()) {
    case CellType::Switch:
      if (!value.is_boolean()) return Refused{RefusalKind::Unsuitable, "a switch takes true or false"};
      return std::string(value.get<bool>() ? "on" : "off");
    case CellType::Slider:
      if (!value.is_number() || !std::isfinite(value.get<double>())) return Refused{RefusalKind::Unsuitable, "a slider takes a number"};
      return value.dump();
    case CellType::EditText:
      if (!value.is_string()) return Refused{RefusalKind::Unsuitable, "a text field takes a text"};
      return value.get<std::string>();
    default:
      return Refused{RefusalKind::Unsuitable, "this row takes no value"};
  }
}

bool hasEditMode(preferences::ListController& page) {
  return dynamic_cast<preferences::EditableListController*>(&page) != nullptr;
}

// A name that is one entry of a folder listing: no separators, no dot names.
bool plainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

}  // namespace

SettingsWebHost::SettingsWebHost(const SettingsWebOptions& options, foundation::GlibRunLoop& loop,
                                 foundation::DarwinNotifyCenter& darwin, EventStream& events, DeviceControl* device)
    : options_(options),
      loop_(loop),
      token_(randomToken()),
      app_(options.app, loop, darwin, events),
      server_(loop, token_),
      device_(device),
      recent_(options.app.root),
      thumbnails_(loop) {
  for (const auto& asset : embeddedAssets()) {
    const std::string path = asset.path;
    if (!path.starts_with("/assets/")) continue;
    server_.handle("GET", path, [&asset](const Request&) {
      return Response{200, contentTypeFor(asset.path), std::string(asset.bytes()), true};
    });
  }
  server_.handle("GET", "/", [this](const Request&) { return shell("/settings.html"); });
  server_.handle("GET", "/device", [this](const Request&) { return shell("/device.html"); });
  server_.handle("POST", "/api/page", [this](const Request& r) { return page(r); });
  server_.handle("POST", "/api/act", [this](const Request& r) { return act(r); });
  server_.handleAsync("POST", "/api/device", [this](const Request& r, WebServer::Reply reply) { deviceRequest(r, std::move(reply)); });
  server_.handle("GET", "/wallpaper/lock.jpg", [this](const Request&) { return wallpaper(imaging::kLockWallpaperPath); });
  server_.handle("GET", "/wallpaper/home.jpg", [this](const Request&) { return wallpaper(imaging::kHomeWallpaperPath); });
  server_.handleAsync("GET", "/photo", [this](const Request& r, WebServer::Reply reply) { photo(r, std::move(reply)); });
  server_.handle("GET", "/wallpaper/recent", [this](const Request& r) { return recentWallpaper(r); });
  server_.eventStream("/api/events");
  if (const EmbeddedAsset* where = findAsset("/address_needed.html")) server_.setUnprovenPage(std::string(where->bytes()));
  app_.onLibraryWalkEnded([this] { server_.broadcast("rows", "{}"); });
  app_.onURLOpened([this](const std::string& url) { opened_ = url; });
  if (device_) {
    device_->onEvent([this](const std::string& line) {
      recent_.heard(Json::parse(line, nullptr, false));
      server_.broadcast("device", line);
    });
  }
}

std::optional<std::string> SettingsWebHost::start() {
  if (auto failure = app_.start()) return failure;
  // Every tab hears of a change of the file, whoever made it (another tab, the home-screen host's
  // Activator toggle, a script), and asks for its page again. A device has this folder.
  const std::filesystem::path file = app_.root().resolve(preferences_file::kPath);
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  preferencesWatch_ = std::make_unique<FileChangeWatch>(loop_, file, [this] {
    // A moments list builds its rows from the file when it comes into view: in a tab that shows
    // one, the file's change brings it into view again.
    tabs_.forEach([](TabSession& tab) {
      uikit::ViewController* top = tab.pages->navigation().topViewController();
      auto* page = dynamic_cast<preferences::ListController*>(top);
      if (page && hasEditMode(*page)) top->viewWillAppear(false);
    });
    server_.broadcast("prefs", "{}");
  });
  auto failure = server_.listen(options_.listen);
  if (failure && options_.freePortWhenBusy && options_.listen.port != 0) {
    ListenAddress free = options_.listen;
    free.port = 0;
    if (!server_.listen(free)) return std::nullopt;
  }
  return failure;
}

Response SettingsWebHost::shell(const std::string& name) {
  const EmbeddedAsset* asset = findAsset(name);
  if (!asset) return errorResponse(500, "the page is missing from this build");
  std::string html(asset->bytes());
  // The token goes into the page as an attribute value: hex digits only, nothing to escape.
  const std::string mark = "{{token}}";
  if (auto at = html.find(mark); at != std::string::npos) html.replace(at, mark.size(), token_);
  return Response{200, "text/html; charset=utf-8", html};
}

std::variant<TabSession*, Refused> SettingsWebHost::tabOf(const Json& body) {
  if (!body.contains("tab") || !body["tab"].is_string() || !TabSessions::validId(body["tab"].get<std::string>()))
    return Refused{RefusalKind::Malformed, "\"tab\" names the browser tab: 8 to 64 letters, digits, '-' or '_'"};
  return &tabs_.forTab(body["tab"].get<std::string>(), [this] { return app_.newPageStack(); });
}

std::variant<std::vector<std::string>, Refused> SettingsWebHost::navigate(TabSession& tab,
                                                                          const std::vector<std::string>& path) {
  settings_app::PageStack& pages = *tab.pages;
  const std::vector<std::string> steps = pages.steps();
  std::size_t common = 0;
  while (common < steps.size() && common < path.size() && steps[common] == path[common]) ++common;
  if (common < steps.size()) {
    while (pages.navigation().viewControllers().size() > common + 1) {
      if (const auto back = pages.back(); !back) return refusalOf(back.refusal());
    }
  }
  for (std::size_t i = common; i < path.size(); ++i) {
    const auto row = pages.row(path[i]);
    if (!row) break;  // the row is not there (yet): show the page reached
    if (!(*row)->detailControllerClass()) break;
    if (const auto tapped = pages.tap(*row); !tapped) return refusalOf(tapped.refusal());
    if (pages.steps().size() != i + 1) break;  // no page opened: show the one reached
  }
  const auto top = pages.top();
  if (!top) return refusalOf(top.refusal());
  if (!hasEditMode(**top)) tab.editing = false;
  return pages.steps();
}

Response SettingsWebHost::reply(TabSession& tab) {
  const auto top = tab.pages->top();
  if (!top) return refusalResponse(refusalOf(top.refusal()));
  auto& stack = tab.pages->navigation().viewControllers();
  Json page = webPageJson(**top, tab.pages->steps());
  addAlbumFacts(page, *app_.library().listing().current());
  // The back button names the page under this one, as the tab's own stack has it.
  if (stack.size() >= 2) {
    if (auto* below = dynamic_cast<preferences::ListController*>(stack[stack.size() - 2].get()))
      page["backTitle"] = below->title().value_or("");
  }
  page["editing"] = tab.editing;
  if (const RefusedTime* refused = tab.refusalOnTop()) {
    for (auto& row : page["rows"]) {
      if (row["id"] == (refused->row ? Json(*refused->row) : Json(nullptr)))
        row["refused"] = Json{{"typed", refused->typed}, {"message", refused->message}};
    }
  }
  // What the tab has drawn is this page as long as nothing of it changed: it redraws on another. The
  // page is written out once, its revision (the hash of that text) added as its last member, as
  // page["revision"] would place it.
  std::string text = textOf(page);
  const std::string revision = std::to_string(std::hash<std::string>{}(text));
  text.pop_back();  // the object's closing brace; a page is never empty
  text = "{\"page\":" + text + ",\"revision\":" + textOf(revision) + "}";
  if (opened_) text += ",\"open\":" + textOf(*opened_);
  opened_.reset();
  return Response{200, "application/json", text + "}"};
}

Response SettingsWebHost::page(const Request& r) {
  const auto body = bodyOf(r);
  if (const Refused* refused = std::get_if<Refused>(&body)) return refusalResponse(*refused);
  const auto tab = tabOf(std::get<Json>(body));
  if (const Refused* refused = std::get_if<Refused>(&tab)) return refusalResponse(*refused);
  const auto path = pathOf(std::get<Json>(body));
  if (const Refused* refused = std::get_if<Refused>(&path)) return refusalResponse(*refused);
  const auto reached = navigate(*std::get<TabSession*>(tab), std::get<std::vector<std::string>>(path));
  if (const Refused* refused = std::get_if<Refused>(&reached)) return refusalResponse(*refused);
  return reply(*std::get<TabSession*>(tab));
}

// {"tab", "path", "op", "row", "id", "value"}: "set" (a switch's true/false, a slider's number, a
// text field's text), "pick" (the time typed or turned on a time-picker row, "HH:MM" 24-hour), "tap"
// (a row that runs an action, a chooser's entry), "delete" (a row in edit mode), "edit" (edit mode
// on or off; no row), "save" (the page's button; no row). "row" is the row's index on the page and
// "id" its identifier (null for none): a page that changed meanwhile refuses the request.
Response SettingsWebHost::act(const Request& r) {
  const auto parsed = bodyOf(r);
  if (const Refused* refused = std::get_if<Refused>(&parsed)) return refusalResponse(*refused);
  const Json& body = std::get<Json>(parsed);
  const auto session = tabOf(body);
  if (const Refused* refused = std::get_if<Refused>(&session)) return refusalResponse(*refused);
  TabSession& tab = *std::get<TabSession*>(session);
  const auto asked = pathOf(body);
  if (const Refused* refused = std::get_if<Refused>(&asked)) return refusalResponse(*refused);
  const std::vector<std::string>& path = std::get<std::vector<std::string>>(asked);
  if (!body.contains("op") || !body["op"].is_string()) return refusalResponse({RefusalKind::Malformed, "\"op\" names what to do"});
  const std::string op = body["op"];
  static const std::set<std::string> ops = {"set", "pick", "tap", "delete", "edit", "save"};
  if (!ops.count(op)) return refusalResponse({RefusalKind::Malformed, "unknown op '" + op + "'"});
  if (op == "pick" && (!body.contains("value") || !body["value"].is_string()))
    return refusalResponse({RefusalKind::Unsuitable, "a time picker takes the time typed, as \"HH:MM\""});
  if ((op == "set" || op == "edit") && !body.contains("value")) return refusalResponse({RefusalKind::Malformed, "\"" + op + "\" needs a \"value\""});
  if (op == "edit" && !body["value"].is_boolean()) return refusalResponse({RefusalKind::Unsuitable, "edit mode is true or false"});
  const bool needsRow = op != "save" && op != "edit";
  if (needsRow) {
    if (!body.contains("row") || !body["row"].is_number_unsigned()) return refusalResponse({RefusalKind::Malformed, "\"row\" is the row's index"});
    if (!body.contains("id") || !(body["id"].is_string() || body["id"].is_null()))
      return refusalResponse({RefusalKind::Malformed, "\"id\" is the row's identifier or null"});
  }
  const uikit::ViewController* shown = tab.pages->navigation().topViewController();
  const auto reached = navigate(tab, path);
  if (const Refused* refused = std::get_if<Refused>(&reached)) return refusalResponse(*refused);
  if (std::get<std::vector<std::string>>(reached) != path)
    return refusalResponse({RefusalKind::Outdated, "that page cannot be opened now"});
  settings_app::PageStack& pages = *tab.pages;
  // navigate() has refused a tab with no page open; the action is on the page it reached.
  preferences::ListController& onTop = **pages.top();
  // Save stores what the tab's page holds (its picker's time): a page opened only now, because the
  // tab's pages were dropped meanwhile, holds nothing the person chose.
  if (op == "save" && tab.pages->navigation().topViewController() != shown)
    return refusalResponse({RefusalKind::Outdated, "this page was open too long: reload it"});
  preferences::SpecifierRef row;
  settings_app::StepOutcome done = settings_app::Done{};
  // A write of the file that fails is logged and posts nothing; the person must hear of it too.
  const std::size_t failedWrites = app_.failedWrites();
  if (needsRow) {
    const auto rows = onTop.specifiers();
    const auto index = body["row"].get<std::size_t>();
    const std::optional<std::string> id =
        body["id"].is_null() ? std::nullopt : std::optional<std::string>(body["id"].get<std::string>());
    if (index >= rows.size() || rows[index]->identifier() != id)
      return refusalResponse({RefusalKind::Outdated, "the page has changed; show it again"});
    row = rows[index];
  }
  if (op == "set") {
    const auto input = inputFor(*row, body["value"]);
    if (const Refused* refused = std::get_if<Refused>(&input)) return refusalResponse(*refused);
    done = pages.set(row, std::get<std::string>(input));
  } else if (op == "pick") {
    const std::string typed = body["value"].get<std::string>();
    if (!settings_app::PageStack::showsTimePicker(row)) return refusalResponse({RefusalKind::Unsuitable, "the row '" + settings_app::rowName(*row) + "' shows no time picker"});
    const auto time = typedTimeOfDay(typed);
    if (const auto* why = std::get_if<std::string>(&time)) {
      // Kept for this tab's page until its next pick: Save must not store another time.
      tab.refusedTime = RefusedTime{tab.pages->navigation().topViewControllerRef(), row->identifier(), typed, *why};
      return refusalResponse({RefusalKind::Unsuitable, *why});
    }
    done = pages.pick(row, std::get<int>(time));
    if (done) tab.refusedTime.reset();
  } else if (op == "tap") {
    if (!row->action()) return refusalResponse({RefusalKind::Unsuitable, "this row runs no action (open its page instead)"});
    done = pages.tap(row);
  } else if (op == "delete") {
    done = pages.remove(row);
  } else if (op == "edit") {
    if (!hasEditMode(onTop)) return refusalResponse({RefusalKind::Unsuitable, "this page has no edit mode"});
    tab.editing = body["value"].get<bool>();
  } else {
    if (const RefusedTime* refused = tab.refusalOnTop()) return refusalResponse({RefusalKind::Unsuitable, refused->message});
    if (auto repeated = repeatedMoment(webPageJson(onTop, pages.steps()), app_.root().resolve(preferences_file::kPath)))
      return refusalResponse({RefusalKind::Unsuitable, *repeated});
    done = pages.save();
  }
  // The page stack's own refusal, made having changed nothing.
  if (!done) return refusalResponse(refusalOf(done.refusal()));
  if (app_.failedWrites() > failedWrites)
    return refusalResponse({RefusalKind::NotStored, "the preferences file could not be written, so nothing changed (the Settings app's log says why)"});
  // The other tabs hear of a change made here at once, not when the file's watch reports it.
  if (op == "set" || op == "tap" || op == "delete" || op == "save") server_.broadcast("prefs", "{}");
  return reply(tab);
}

void SettingsWebHost::deviceRequest(const Request& r, WebServer::Reply reply) {
  auto asked = deviceAskOf(r);
  if (auto* refused = std::get_if<Refused>(&asked)) return reply(refusalResponse(*refused));
  const auto& [op, listener] = std::get<DeviceAsk>(asked);
  if (!device_) return reply(refusalResponse({RefusalKind::HostMissing, "no home-screen host can be reached from this Settings app"}));

  // One answer: the host's, or its silence once the deadline has passed, whichever comes first.
  struct Pending {
    WebServer::Reply reply;
    foundation::RunLoop::TimerId deadline = 0;
    bool answered = false;
  };
  auto pending = std::make_shared<Pending>(Pending{std::move(reply)});
  const std::weak_ptr<SettingsWebHost*> alive = alive_;
  auto finish = [alive, pending](Response answer) {
    if (pending->answered) return;
    pending->answered = true;
    if (const auto host = alive.lock(); host && *host) (*host)->loop_.cancel(pending->deadline);
    pending->reply(std::move(answer));
  };
  pending->deadline = loop_.scheduleAfter(options_.deviceDeadline, [finish] {
    finish(refusalResponse({RefusalKind::HostSilent, control::kNotAnswering}));
  });
  // The host's failure: its silence is said as the deadline says it.
  const auto failed = [](const std::string& why) {
    return refusalResponse({why == control::kNotAnswering ? RefusalKind::HostSilent : RefusalKind::HostMissing, why});
  };
  auto withStatus = [this, alive, finish, failed](std::optional<std::string> error) {
    if (error) return finish(failed(*error));
    if (const auto host = alive.lock(); !host || !*host) return;
    device_->status([this, alive, finish, failed](std::optional<std::string> status, std::string why) {
      if (const auto host = alive.lock(); !host || !*host) return;
      if (!status) return finish(failed(why));
      Json answer = Json::parse(*status, nullptr, false);
      if (!answer.is_object()) return finish(refusalResponse({RefusalKind::HostGarbled, "the home-screen host's status is no JSON object"}));
      answer["recent"] = recent_.list();
      finish(json(answer));
    });
  };
  if (op == "status") return withStatus(std::nullopt);
  device_->call(deviceMethods().at(op), listener, withStatus);
}

Response SettingsWebHost::wallpaper(std::string_view file) {
  const std::filesystem::path path = app_.root().resolve(file);
  std::error_code ec;
  // The store writes plain files; a link put there could point anywhere.
  if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ec)))
    return errorResponse(404, "no wallpaper has been saved for this screen");
  Response r{200, "image/jpeg"};
  r.file = path;
  return r;
}

// A wallpaper as it was applied, by the id the device view's list gives it.
Response SettingsWebHost::recentWallpaper(const Request& r) {
  const auto id = r.query.find("id");
  std::uint64_t n = 0;
  if (id == r.query.end() || id->second.empty() || id->second.size() > 19 ||
      id->second.find_first_not_of("0123456789") != std::string::npos)
    return errorResponse(400, "a recent wallpaper is named by its \"id\"");
  n = std::stoull(id->second);
  auto bytes = recent_.image(n);
  if (!bytes) return errorResponse(404, "no such recent wallpaper");
  Response answer{200, "image/jpeg", {}, true};
  answer.shared = std::move(bytes);
  return answer;
}

// A photo of the library by album and file name, each checked against the folder's own listing;
// with "size=thumb", its small copy (photo_thumbnails.h).
void SettingsWebHost::photo(const Request& r, WebServer::Reply reply) {
  const auto album = r.query.find("album");
  const auto name = r.query.find("name");
  const auto size = r.query.find("size");
  if (album == r.query.end() || name == r.query.end() || !plainName(album->second) || !plainName(name->second))
    return reply(errorResponse(400, "a photo is named by \"album\" and \"name\""));
  if (size != r.query.end() && size->second != "thumb")
    return reply(errorResponse(400, "a photo's \"size\" is \"thumb\", or none for the photo itself"));
  const auto file = photoFile(album->second, name->second);
  if (!file) return reply(errorResponse(404, "the library has no such photo"));
  if (size == r.query.end()) {
    const std::string ext = file->extension().string();
    const bool png = ext == ".png" || ext == ".PNG";
    Response answer{200, png ? "image/png" : "image/jpeg"};
    answer.file = *file;
    return reply(std::move(answer));
  }
  thumbnails_.thumbnail(*file, [reply = std::move(reply)](const PhotoThumbnails::Made& made) {
    if (made.status != 200) return reply(errorResponse(made.status, made.reason));
    Response answer{200, "image/jpeg"};
    answer.shared = made.jpeg;
    reply(std::move(answer));
  });
}

std::optional<std::filesystem::path> SettingsWebHost::photoFile(const std::string& album, const std::string& name) {
  const std::filesystem::path folder = app_.library().photosFolder();
  std::error_code ec;
  for (const auto& a : std::filesystem::directory_iterator(folder, ec)) {
    // Albums go by the name the library gives them; a folder named in another encoding is found by it too.
    if (photos::albumName(a.path().filename().string()) != album && a.path().filename() != album) continue;
    if (!std::filesystem::is_directory(a.symlink_status(ec))) continue;
    for (const auto& p : std::filesystem::directory_iterator(a.path(), ec)) {
      if (p.path().filename() == name && std::filesystem::is_regular_file(p.symlink_status(ec))) return p.path();
    }
  }
  return std::nullopt;
}

}  // namespace hosts::web
