// Where each screen goes on from after the desktop host restarts: per mode and screen the album it
// switches from and the photo its next switch takes, kept in the device folder (not the preferences
// file, which is the user's), so a large album shows its later photos across logins. The simulator
// and the device's own host start over at launch, as the device does.
#pragma once

#include <filesystem>
#include <string>

#include "hosts/device_plumbing/event_stream.h"
#include "platform/photos/folder_scan.h"

namespace hosts::desktop_host {

// {"lumiroll": {"homeScreen": {"album", "photo", "index"}, "lockScreen": ...}, "tempovue": ...} from
// the state report (HomeScreenSession::stateReport) and the library: each screen's album as its mode
// names it now and the photo at its switcher's index. A screen that has none now (no album named, or
// none with photos) keeps what `before` held for it, so a passing gap does not lose its place.
Json screenPlaces(const Json& state, const photos::FolderScan& library, const Json& before);

// The switchers' indices that go on from `saved` (as HomeScreenSession::placeSwitchers takes them): a
// screen whose mode still names the album it was saved with goes on at the saved photo, found by its
// file name when the album changed since; a screen whose album or photo is gone is left out (it starts
// over).
Json indicesFrom(const Json& saved, const Json& state, const photos::FolderScan& library);

// The places kept in `file`; an empty object when there are none or the file is not ours to read
// (said in `problem`, when given, for a file that is there but unreadable or not JSON).
Json readScreenPlaces(const std::filesystem::path& file, std::string* problem = nullptr);
// Replaces `file` whole (a crash leaves the old places or the new, never half); an error text, or none.
std::optional<std::string> keepScreenPlaces(const std::filesystem::path& file, const Json& places);

}  // namespace hosts::desktop_host
