// A page of the settings bundle as the web pages draw it: the scripted host's page dump (label, id,
// value from the getter, properties, entries, placeholder, custom cell views) with what a browser
// needs besides: each row's kind by name, where a tap leads, whether it can be deleted, the chooser's
// current entry, and the page's buttons.
#pragma once

#include <string>
#include <vector>

#include "hosts/common/event_stream.h"
#include "platform/preferences/list_controller.h"

namespace hosts::web {

// `path` names the rows tapped from the root page to reach this one.
Json webPageJson(preferences::ListController& page, const std::vector<std::string>& path);

}  // namespace hosts::web
