// A page of the settings bundle as the web pages draw it: the scripted host's page dump (label, id,
// value from the getter, properties, entries, placeholder, custom cell views) with what a browser
// needs besides: each row's kind by name, where a tap leads, whether it can be deleted, the chooser's
// current entry, the page's buttons, a name (and unit) for a control the bundle leaves unlabelled,
// and beside an album chooser's entries what each album holds.
#pragma once

#include <string>
#include <vector>

#include "hosts/device_plumbing/event_stream.h"
#include "platform/photos/folder_scan.h"
#include "platform/preferences/list_controller.h"

namespace hosts::web {

// `path` names the rows tapped from the root page to reach this one.
Json webPageJson(preferences::ListController& page, const std::vector<std::string>& path);

// On an album chooser, each entry naming an album of `library` gets {"photos": count, "cover": the
// first photo's file name (none for an empty album)} under "album". The bundle's rows stay as they are.
void addAlbumFacts(Json& page, const photos::FolderScan& library);

}  // namespace hosts::web
