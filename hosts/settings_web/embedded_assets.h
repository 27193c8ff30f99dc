// The web host's static files (pages, style, scripts, icons), compiled into the program.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace hosts::web {

struct EmbeddedAsset {
  const char* path;  // the URL path it is served at
  const char* data;
  std::size_t size;
  std::string_view bytes() const { return {data, size}; }
};

// The fixed set, in no particular order.
const std::vector<EmbeddedAsset>& embeddedAssets();
// The asset served at `path`, or none.
const EmbeddedAsset* findAsset(std::string_view path);
// The Content-Type for a path's extension.
const char* contentTypeFor(std::string_view path);

}  // namespace hosts::web
