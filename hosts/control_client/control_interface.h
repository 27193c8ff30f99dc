// The home-screen host's control object on the session bus: one per device root.
//
//   well-known name  org.lumiroll.HomeScreen.r<first 16 hex digits of SHA-256 of the canonical root>
//   object path      /org/lumiroll/HomeScreen
//   interface        org.lumiroll.HomeScreen1
//   methods          Lock(), Unlock(), Legibility(), Activator(s listener), Status() -> (s json),
//                    StopDesktop()
//   signal           Event(s json): each JSON event line the host prints
//
// Lock, Unlock, Legibility and Activator answer once the work they started has run, so a caller that
// waits for the answer sees the switched wallpaper file; an error when that work failed. A lock while
// a lock waits joins it, as an unlock joins a waiting unlock: doing it twice is doing it once. Every
// other call (legibility, each Activator listener: a toggle, a switch) is queued on its own and
// answered with its own result; beyond kMaxQueuedCommands a call is refused. StopDesktop has the host
// stop showing wallpapers on the desktop for the rest of its run (the device's files still switch),
// so that `lumiroll desktop restore` puts the user's settings back for good; answered once stopped. Only callers of the host's own user are served, and clients believe only a name
// owner of their own user.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace hosts::control {

inline constexpr const char* kObjectPath = "/org/lumiroll/HomeScreen";
inline constexpr const char* kInterface = "org.lumiroll.HomeScreen1";
inline constexpr const char* kEventSignal = "Event";
// The error a call from another user gets.
inline constexpr const char* kAccessDeniedError = "org.freedesktop.DBus.Error.AccessDenied";
// The error of a command the home screen refuses.
inline constexpr const char* kRefusedError = "org.lumiroll.HomeScreen1.Error.Refused";
// The error of a command whose work failed (a wallpaper that could not be written), with the reason.
inline constexpr const char* kFailedError = "org.lumiroll.HomeScreen1.Error.Failed";
// The error of a call beyond the queue's bound.
inline constexpr const char* kBusyError = "org.lumiroll.HomeScreen1.Error.Busy";
// Commands waiting at most, the one in progress included; a flood beyond is refused, so each call is
// answered within a few switches, while a handful of actions fired at once (five toggles) all run.
inline constexpr std::size_t kMaxQueuedCommands = 8;
// The longest Activator listener name taken.
inline constexpr std::size_t kMaxListenerName = 256;

// The well-known name of the host of `canonicalRoot` (see foundation::canonicalDeviceRoot).
std::string busNameForRoot(const std::string& canonicalRoot);

// The interface as D-Bus introspection XML.
extern const char* const kIntrospectionXml;

}  // namespace hosts::control
