// The home-screen host's control object on the session bus: one per device root.
//
//   well-known name  org.lumiroll.HomeScreen.r<first 16 hex digits of SHA-256 of the canonical root>
//   object path      /org/lumiroll/HomeScreen
//   interface        org.lumiroll.HomeScreen1
//   methods          Lock(), Unlock(), Legibility(), Activator(s listener), Status() -> (s json)
//   signal           Event(s json): each JSON event line the host prints
//
// Lock, Unlock, Legibility and Activator answer once the work they started has run, so a caller that
// waits for the answer sees the switched wallpaper file. Only callers of the host's own user are served.
#pragma once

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

// The well-known name of the host of `canonicalRoot` (see foundation::canonicalDeviceRoot).
std::string busNameForRoot(const std::string& canonicalRoot);

// The interface as D-Bus introspection XML.
extern const char* const kIntrospectionXml;

}  // namespace hosts::control
