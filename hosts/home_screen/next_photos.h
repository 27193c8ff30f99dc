// The photo each screen's next switch takes, per mode: the album the mode names for the screen and
// the photo at the index its switcher holds (the one it prepared after its last pick; drawn already
// under shuffle), in the library's own order.
#pragma once

#include "hosts/device_plumbing/event_stream.h"
#include "platform/photos/folder_scan.h"

namespace hosts::home_screen {

// `state` is stateJson's report. {"lumiroll": {"lockScreen", "homeScreen"}, "tempovue": {...}}, each
// screen {"album", "photo", "index"}, or null where the mode leaves it alone or has no photo for it.
Json nextPhotos(const Json& state, const photos::FolderScan& library);

// One screen's: `snapshot` and `switcher` are a mode's sections of the report, the keys its album's and
// its index's. {"album", "photo", "index"}, or null where the album is not named or has no photo.
Json nextPhotoOf(const Json& snapshot, const Json& switcher, const photos::FolderScan& library, const char* albumKey,
                 const char* indexKey);

}  // namespace hosts::home_screen
