/*
 * Finds an embedded file by its URL path and derives its content type from the path's ending.
 */
#include "hosts/settings_web/embedded_assets.h"

namespace hosts::web {

const EmbeddedAsset* findAsset(std::string_view path) {
  for (const auto& a : embeddedAssets()) {
    // Compares the text, case included, and points into the shared asset list, not at a copy.
    if (path == a.path) return &a;
  }
  return nullptr;
}

const char* contentTypeFor(std::string_view path) {
  if (path.ends_with(".html")) return "text/html; charset=utf-8";
  if (path.ends_with(".css")) return "text/css; charset=utf-8";
  if (path.ends_with(".js")) return "text/javascript; charset=utf-8";
  if (path.ends_with(".png")) return "image/png";
  if (path.ends_with(".svg")) return "image/svg+xml";
  return "application/octet-stream";
}

}  // namespace hosts::web
