#include "hosts/settings_web/settings_web_host.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include "hosts/settings_web/embedded_assets.h"
#include "hosts/settings_web/page_json.h"
#include "platform/foundation/time_of_day.h"
#include "platform/imaging/wallpaper_store.h"

namespace hosts::web {
namespace {

using preferences::CellType;
using settings_run::SettingsAppError;

// A request the host refuses; nothing has changed when it is thrown.
struct Refused {
  int status;
  std::string reason;
};

Json parseBody(const Request& r) {
  Json body = Json::parse(r.body, nullptr, false);
  if (body.is_discarded() || !body.is_object()) throw Refused{400, "the request body is no JSON object"};
  return body;
}

std::vector<std::string> pathOf(const Json& body) {
  std::vector<std::string> path;
  if (!body.contains("path")) return path;
  const Json& p = body["path"];
  if (!p.is_array() || p.size() > 16) throw Refused{400, "\"path\" is a short array of row names"};
  for (const auto& step : p) {
    if (!step.is_string()) throw Refused{400, "\"path\" holds row names"};
    path.push_back(step.get<std::string>());
  }
  return path;
}

Response json(const Json& j) { return Response{200, "application/json", j.dump()}; }

// What the user's control hands on, as the control's input text; refuses a value of the wrong type.
std::string inputFor(const preferences::Specifier& row, const Json& value) {
  switch (row.cellType()) {
    case CellType::Switch:
      if (!value.is_boolean()) throw Refused{422, "a switch takes true or false"};
      return value.get<bool>() ? "on" : "off";
    case CellType::Slider:
      if (!value.is_number() || !std::isfinite(value.get<double>())) throw Refused{422, "a slider takes a number"};
      return value.dump();
    case CellType::EditText:
      if (!value.is_string()) throw Refused{422, "a text field takes a text"};
      return value.get<std::string>();
    default:
      throw Refused{422, "this row takes no value"};
  }
}

std::string readFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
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
      server_(loop.context(), token_),
      device_(device) {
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
  server_.handle("POST", "/api/device", [this](const Request& r) { return deviceRequest(r); });
  server_.handle("GET", "/wallpaper/lock.jpg", [this](const Request&) { return wallpaper(imaging::kLockWallpaperPath); });
  server_.handle("GET", "/wallpaper/home.jpg", [this](const Request&) { return wallpaper(imaging::kHomeWallpaperPath); });
  server_.handle("GET", "/photo", [this](const Request& r) { return photo(r); });
  server_.eventStream("/api/events");
  app_.onLibraryWalkEnded([this] { server_.broadcast("rows", "{}"); });
  app_.onURLOpened([this](const std::string& url) { opened_ = url; });
  if (device_) device_->onEvent([this](const std::string& line) { server_.broadcast("device", line); });
}

std::optional<std::string> SettingsWebHost::start() {
  if (auto failure = app_.start()) return failure;
  return server_.listen(options_.listen);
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

std::vector<std::string> SettingsWebHost::navigate(const std::vector<std::string>& path) {
  auto& nav = app_.navigation();
  // A page may have closed itself (Save): the steps follow the stack.
  while (steps_.size() + 1 > nav.viewControllers().size() && !steps_.empty()) steps_.pop_back();
  std::size_t common = 0;
  while (common < steps_.size() && common < path.size() && steps_[common] == path[common]) ++common;
  while (steps_.size() > common) {
    app_.back();
    steps_.pop_back();
  }
  for (std::size_t i = common; i < path.size(); ++i) {
    preferences::SpecifierRef row;
    try {
      row = app_.row(path[i]);
    } catch (const SettingsAppError&) {
      break;  // the row is not there (yet): show the page reached
    }
    if (!row->detailControllerClass()) break;
    app_.tap(row);
    steps_.push_back(path[i]);
  }
  return steps_;
}

Json SettingsWebHost::reply() {
  auto& nav = app_.navigation();
  while (steps_.size() + 1 > nav.viewControllers().size() && !steps_.empty()) steps_.pop_back();
  Json out = Json::object();
  out["page"] = webPageJson(app_.top(), steps_);
  if (opened_) out["open"] = *opened_;
  opened_.reset();
  return out;
}

Response SettingsWebHost::page(const Request& r) {
  try {
    const Json body = parseBody(r);
    navigate(pathOf(body));
    return json(reply());
  } catch (const Refused& e) {
    return errorResponse(e.status, e.reason);
  } catch (const SettingsAppError& e) {
    return errorResponse(409, e.message);
  }
}

// {"path", "op", "row", "id", "value"}: "set" (a switch's true/false, a slider's number, a text
// field's text), "pick" ("HH:MM" on a time-picker row), "tap" (a row that runs an action, a
// chooser's entry), "delete" (a row in edit mode), "save" (the page's button; no row). "row" is the
// row's index on the page and "id" its identifier (null for none): a page that changed meanwhile
// refuses the request.
Response SettingsWebHost::act(const Request& r) {
  try {
    const Json body = parseBody(r);
    const std::vector<std::string> path = pathOf(body);
    if (!body.contains("op") || !body["op"].is_string()) throw Refused{400, "\"op\" names what to do"};
    const std::string op = body["op"];
    static const std::set<std::string> ops = {"set", "pick", "tap", "delete", "save"};
    if (!ops.count(op)) throw Refused{400, "unknown op '" + op + "'"};
    std::optional<int> minutes;
    if (op == "pick") {
      if (!body.contains("value") || !body["value"].is_string()) throw Refused{422, "a time picker takes \"HH:MM\""};
      minutes = foundation::parseTimeOfDay(body["value"].get<std::string>());
      if (!minutes) throw Refused{422, "a time picker takes \"HH:MM\""};
    }
    if (op == "set" && !body.contains("value")) throw Refused{400, "\"set\" needs a \"value\""};
    preferences::SpecifierRef row;
    if (op != "save") {
      if (!body.contains("row") || !body["row"].is_number_unsigned()) throw Refused{400, "\"row\" is the row's index"};
      if (!body.contains("id") || !(body["id"].is_string() || body["id"].is_null()))
        throw Refused{400, "\"id\" is the row's identifier or null"};
    }
    if (navigate(path) != path) throw Refused{409, "that page cannot be opened now"};
    if (op != "save") {
      const auto rows = app_.top().specifiers();
      const auto index = body["row"].get<std::size_t>();
      const std::optional<std::string> id =
          body["id"].is_null() ? std::nullopt : std::optional<std::string>(body["id"].get<std::string>());
      if (index >= rows.size() || rows[index]->identifier() != id)
        throw Refused{409, "the page has changed; show it again"};
      row = rows[index];
    }
    if (op == "set") {
      app_.set(row, inputFor(*row, body["value"]));
    } else if (op == "pick") {
      app_.pick(row, *minutes);
    } else if (op == "tap") {
      if (!row->action()) throw Refused{422, "this row runs no action (open its page instead)"};
      app_.tap(row);
    } else if (op == "delete") {
      app_.remove(row);
    } else {
      app_.save();
    }
    return json(reply());
  } catch (const Refused& e) {
    return errorResponse(e.status, e.reason);
  } catch (const SettingsAppError& e) {
    return errorResponse(422, e.message);
  }
}

Response SettingsWebHost::deviceRequest(const Request& r) {
  try {
    const Json body = parseBody(r);
    if (!body.contains("op") || !body["op"].is_string()) throw Refused{400, "\"op\" names what to do"};
    const std::string op = body["op"];
    static const std::map<std::string, std::string> methods = {
        {"lock", "Lock"}, {"unlock", "Unlock"}, {"legibility", "Legibility"}, {"activator", "Activator"}};
    std::string listener;
    if (op == "activator") {
      if (!body.contains("listener") || !body["listener"].is_string()) throw Refused{422, "\"activator\" needs a \"listener\""};
      listener = body["listener"];
    } else if (op != "status" && !methods.count(op)) {
      throw Refused{400, "unknown op '" + op + "'"};
    }
    if (!device_) throw Refused{503, "no home-screen host can be reached from this Settings app"};
    if (op != "status") {
      if (auto failure = device_->call(methods.at(op), listener)) throw Refused{503, *failure};
    }
    std::string why;
    std::optional<std::string> status = device_->status(&why);
    if (!status) throw Refused{503, why};
    return Response{200, "application/json", *status};
  } catch (const Refused& e) {
    return errorResponse(e.status, e.reason);
  }
}

Response SettingsWebHost::wallpaper(std::string_view file) {
  const std::filesystem::path path = app_.root().resolve(file);
  std::error_code ec;
  // The store writes plain files; a link put there could point anywhere.
  if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ec)))
    return errorResponse(404, "no wallpaper has been saved for this screen");
  return Response{200, "image/jpeg", readFile(path)};
}

// A photo of the library by album and file name, each checked against the folder's own listing.
Response SettingsWebHost::photo(const Request& r) {
  const auto album = r.query.find("album");
  const auto name = r.query.find("name");
  if (album == r.query.end() || name == r.query.end() || !plainName(album->second) || !plainName(name->second))
    return errorResponse(400, "a photo is named by \"album\" and \"name\"");
  const std::filesystem::path folder = app_.library().photosFolder();
  std::error_code ec;
  for (const auto& a : std::filesystem::directory_iterator(folder, ec)) {
    if (a.path().filename() != album->second || !std::filesystem::is_directory(a.symlink_status(ec))) continue;
    for (const auto& p : std::filesystem::directory_iterator(a.path(), ec)) {
      if (p.path().filename() == name->second && std::filesystem::is_regular_file(p.symlink_status(ec))) {
        const std::string ext = p.path().extension().string();
        const bool png = ext == ".png" || ext == ".PNG";
        return Response{200, png ? "image/png" : "image/jpeg", readFile(p.path())};
      }
    }
  }
  return errorResponse(404, "the library has no such photo");
}

}  // namespace hosts::web
