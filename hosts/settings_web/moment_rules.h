// What the web app refuses on the Add moment page beyond what the page itself checks: a moment the
// stored list holds already (the page would store it twice, and both would fire as one).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "hosts/device_plumbing/event_stream.h"

namespace hosts::web {

// `page` is the page as webPageJson draws it. The message when its Save would add a time that the
// file's moments hold already; none for any other page or time.
std::optional<std::string> repeatedMoment(const Json& page, const std::filesystem::path& preferencesFile);

}  // namespace hosts::web
