/*
 * Turns sway's active outputs into a monitor layout, polls them for changes and puts one picture
 * on each, with all exchanges going through swayRequest. Setting a background has a fixed order:
 * note each output in the OriginalValues store, send all the commands in one message, check each
 * result, then ask for the outputs again. An outcome of none is success; a string is the reason
 * for failure.
 */
#include "desktop/sway/sway_wallpaper.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "desktop/sway/sway_ipc.h"

namespace desktop {
namespace {

// A name or path quoted for sway's command language, which has no escape for every character: one
// holding a quote, a backslash or a control character is refused.
std::optional<std::string> quoted(const std::string& text) {
  for (char c : text) {
    // A space or a semicolon passes, since inside the quotes it doesn't end the argument or the
    // command.
    if (c == '"' || c == '\\' || c == '\'' || static_cast<unsigned char>(c) < 0x20) return std::nullopt;
  }
  return "\"" + text + "\"";
}

// Each command's success in a RUN_COMMAND reply; the first failure's reason.
std::optional<std::string> commandFailure(const std::string& reply) {
  // With exceptions turned off, malformed JSON gives a discarded value, which is no array and so
  // ends in the same message as a reply of the wrong shape.
  const auto results = nlohmann::json::parse(reply, nullptr, false);
  if (!results.is_array() || results.empty()) return "sway's reply cannot be read";
  for (const auto& r : results) {
    if (!r.is_object() || !r.value("success", false)) {
      return "sway refused: " + (r.is_object() ? r.value("error", std::string("no reason given")) : std::string("?"));
    }
  }
  return std::nullopt;
}

}  // namespace

MonitorLayout swayMonitors(const std::filesystem::path& socket) {
  auto reply = swayRequest(socket, SwayMessage::GetOutputs, "", nullptr);
  if (!reply) return {};
  const auto outputs = nlohmann::json::parse(*reply, nullptr, false);
  if (!outputs.is_array()) return {};
  MonitorLayout layout;
  for (const auto& o : outputs) {
    if (!o.is_object() || !o.value("active", false) || !o.contains("rect") || !o["rect"].is_object()) continue;
    const auto& r = o["rect"];
    const int w = r.value("width", 0), h = r.value("height", 0);
    // An output without area cannot hold a picture and would upset the choice of the primary
    // below.
    if (w <= 0 || h <= 0) continue;
    layout.push_back({o.value("name", std::string()), r.value("x", 0), r.value("y", 0), {w, h}, false});
  }
  // No output is sway's primary: the top-left one stands for it.
  std::stable_sort(layout.begin(), layout.end(), [](const Monitor& a, const Monitor& b) {
    // Height decides before the left edge: an output at (1920, -10) sorts ahead of one at (0, 0).
    // The sort is stable, so outputs at the same position keep the order sway listed them in.
    return a.y != b.y ? a.y < b.y : a.x < b.x;
  });
  if (!layout.empty()) layout.front().primary = true;
  return layout;
}

// Members are built in declaration order, so `last_` has to read the member `socket_`; the
// parameter has already been moved from. This first layout is only the baseline and is not
// reported through `changed`.
SwayOutputWatch::SwayOutputWatch(std::filesystem::path socket, GMainContext* context, std::function<void()> changed)
    : socket_(std::move(socket)), changed_(std::move(changed)), last_(swayMonitors(socket_)) {
  timer_ = g_timeout_source_new_seconds(2);
  g_source_set_callback(
      timer_,
      [](gpointer data) -> gboolean {
        auto* self = static_cast<SwayOutputWatch*>(data);
        MonitorLayout now = swayMonitors(self->socket_);
        // An empty layout means no answer or no active output and is passed over. `last_` is kept,
        // so outputs that come back as they were cause no call.
        if (!now.empty() && now != self->last_) {
          self->last_ = std::move(now);
          self->changed_();
        }
        return G_SOURCE_CONTINUE;
      },
      this, nullptr);
  g_source_attach(timer_, context);
}

SwayOutputWatch::~SwayOutputWatch() {
  // The callback holds a bare pointer to this object, so the source is taken off its context
  // before the members go. The unref then gives up the reference held since the constructor.
  g_source_destroy(timer_);
  g_source_unref(timer_);
}

std::unique_ptr<SwayWallpaper> SwayWallpaper::open(OriginalValues& originals, std::filesystem::path socket,
                                                   std::string* why) {
  // The outputs are asked for only to learn whether a compositor answers; the reply itself is
  // dropped.
  if (!swayRequest(socket, SwayMessage::GetOutputs, "", why)) return nullptr;
  return std::unique_ptr<SwayWallpaper>(new SwayWallpaper(originals, std::move(socket)));
}

bool SwayWallpaper::showsLockScreenPicture(std::string* why) {
  if (why) {
    *why = "sway's lock screen is swaylock's, whose picture is set in the user's own swaylock configuration; "
           "Lumiroll leaves it alone and the lock-screen wallpaper stays in the device's files";
  }
  return false;
}

DesktopOutcome SwayWallpaper::showBackground(const MonitorLayout& layout,
                                             const std::vector<std::filesystem::path>& files) {
  if (files.size() != layout.size()) return "one wallpaper file per monitor is needed";
  std::string commands;
  for (std::size_t i = 0; i < layout.size(); ++i) {
    const auto output = quoted(layout[i].id);
    const auto file = quoted(files[i].string());
    if (!output || !file) return "sway cannot be given the output " + layout[i].id + " or the file " + files[i].string();
    // Only the first change of an output is recorded, so a later picture never replaces the
    // record. The value is none because sway cannot tell what was there, and a failed save stops
    // the call before any command is sent.
    if (!originals_.has(kSwayStore, layout[i].id, "bg") &&
        !originals_.remember({kSwayStore, layout[i].id, "bg", std::nullopt})) {
      return "cannot save sway's background of " + layout[i].id + " in " + originals_.file().string() +
             "; it is left unchanged";
    }
    // Two outputs give: output "DP-1" bg "/a.jpg" fill; output "DP-2" bg "/b.jpg" fill. Nothing is
    // sent until the loop ends, so one name that cannot be quoted leaves all the outputs as they
    // were.
    commands += (commands.empty() ? "" : "; ") + std::string("output ") + *output + " bg " + *file + " fill";
  }
  std::string why;
  auto reply = swayRequest(socket_, SwayMessage::RunCommand, commands, &why);
  if (!reply) return why;
  if (auto failed = commandFailure(*reply)) return failed;
  // What can be read back: every output given a picture is still there.
  const MonitorLayout now = swayMonitors(socket_);
  for (const Monitor& m : layout) {
    if (std::none_of(now.begin(), now.end(), [&](const Monitor& n) { return n.id == m.id; })) {
      return "sway's output " + m.id + " went away";
    }
  }
  return std::nullopt;
}

DesktopOutcome SwayWallpaper::showLockScreen(const std::filesystem::path&) {
  return "swaylock's picture is the user's own";
}

bool restoreSwayBackgrounds(const std::filesystem::path& socket, std::string* why) {
  // The reload acts on the whole configuration, not on single outputs, so no recorded values are
  // needed here.
  auto reply = swayRequest(socket, SwayMessage::RunCommand, "reload", why);
  if (!reply) return false;
  if (auto failed = commandFailure(*reply)) {
    if (why) *why = *failed;
    return false;
  }
  return true;
}

}  // namespace desktop
