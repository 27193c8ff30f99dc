// The photo each screen's next switch takes, per mode: the album the mode names for the screen and
// the photo at the index its switcher holds (the one it prepared after its last pick; drawn already
// under shuffle), in the library's own order.
#pragma once

#include "hosts/common/event_stream.h"
#include "platform/photos/folder_scan.h"

namespace hosts::home_screen {

// `state` is stateJson's report. {"lumiroll": {"lockScreen", "homeScreen"}, "tempovue": {...}}, each
// screen {"album", "photo", "index"}, or null where the mode leaves it alone or has no photo for it.
Json nextPhotos(const Json& state, const photos::FolderScan& library);

}  // namespace hosts::home_screen
