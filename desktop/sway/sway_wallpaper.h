// sway, and the wlroots compositors that speak its IPC. Background: one picture per output,
// `output "NAME" bg "FILE" fill` over the IPC socket ($SWAYSOCK), swaybg drawing it; the outputs
// (get_outputs) are the monitors, the one at the layout's top left the primary. sway tells no
// output's background, so what is read back is each command's success and the outputs still there;
// restore reloads the user's own configuration, whose `output ... bg` lines are their settings. The
// lock screen is swaylock's, whose picture is the user's own configuration: none is written.
#pragma once

#include <glib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "desktop/common/desktop_wallpaper.h"
#include "desktop/common/original_values.h"

namespace desktop {

inline constexpr const char* kSwayStore = "sway";

// The active outputs, the top-left one first; empty when no compositor answers.
MonitorLayout swayMonitors(const std::filesystem::path& socket);

// The outputs followed: sway 1.7 sends no output events, so they are asked every two seconds and
// `changed` is called on `context` (the host's main loop) when their layout differs.
class SwayOutputWatch {
 public:
  SwayOutputWatch(std::filesystem::path socket, GMainContext* context, std::function<void()> changed);
  ~SwayOutputWatch();
  SwayOutputWatch(const SwayOutputWatch&) = delete;
  SwayOutputWatch& operator=(const SwayOutputWatch&) = delete;

 private:
  std::filesystem::path socket_;
  std::function<void()> changed_;
  MonitorLayout last_;
  GSource* timer_ = nullptr;
};

class SwayWallpaper final : public DesktopWallpaper {
 public:
  // None, with the reason in `why`, when no compositor answers on `socket`.
  static std::unique_ptr<SwayWallpaper> open(OriginalValues& originals, std::filesystem::path socket,
                                             std::string* why);

  std::string_view name() const override { return "sway"; }
  MonitorLayout monitors() override { return swayMonitors(socket_); }
  bool spansOnePicture() const override { return false; }
  bool showsLockScreenPicture(std::string* why) override;
  bool readsLockPictureAsItLocks() const override { return false; }
  DesktopOutcome showBackground(const MonitorLayout& layout, const std::vector<std::filesystem::path>& files) override;
  DesktopOutcome showLockScreen(const std::filesystem::path& file) override;

 private:
  SwayWallpaper(OriginalValues& originals, std::filesystem::path socket)
      : originals_(originals), socket_(std::move(socket)) {}

  OriginalValues& originals_;
  std::filesystem::path socket_;
};

// Puts back the user's backgrounds: sway reloads their configuration. True when it did.
bool restoreSwayBackgrounds(const std::filesystem::path& socket, std::string* why);

}  // namespace desktop
