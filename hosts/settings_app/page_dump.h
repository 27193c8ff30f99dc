// How the scripted Settings app shows a page: the "page" event's fields.
#pragma once

#include "hosts/device_plumbing/event_stream.h"
#include "platform/preferences/list_controller.h"
#include "platform/uikit/view.h"

namespace hosts {

// {"class", "title", "rows": [...]}; each row {"cell", "label", "id", "value" (the getter's result
// now), "properties" (images as the file name read), then "values" and "titles" for list rows,
// "placeholder" for text fields, "view" for a row shown by a custom cell}. Values are in the tagged
// JSON style (see plist_json.h).
Json dumpPage(preferences::ListController& page);
// A view tree: kind, frame [x, y, width, height], what the kind shows, and its subviews.
Json viewJson(const uikit::View& view);

}  // namespace hosts
