/*
 * Sets up the services a settings bundle runs on, loads the bundle into them and hands out page
 * stacks over its classes. Log lines, opened URLs and Darwin posts all leave through the one event
 * stream given to the constructor. start() has to succeed before newPageStack() is called, since
 * the root page is made from the classes the bundle brings.
 */
#include "hosts/settings_app/settings_app.h"

#include <sstream>

#include "hosts/device_plumbing/device_install.h"

namespace hosts::settings_app {

Option canOpenOption(std::set<std::string>& schemes) {
  return {"--can-open", "SCHEMES", "URL schemes that an installed app opens, comma-separated (tweetbot,twitter)",
          [&schemes](const std::string& v) -> std::optional<std::string> {
            // "tweetbot,,twitter" adds two schemes: the empty piece is dropped. Blanks around a
            // comma are kept as part of the scheme.
            std::stringstream list(v);
            for (std::string scheme; std::getline(list, scheme, ',');) {
              if (!scheme.empty()) schemes.insert(scheme);
            }
            return std::nullopt;
          }};
}

SettingsApp::SettingsApp(const SettingsAppOptions& o, foundation::RunLoop& loop, foundation::DarwinNotifyCenter& darwin,
                         EventStream& events)
    : root_(o.root),
      loop_(loop),
      events_(events),
      log_([this](const std::string& text) { events_.emit("log", {{"text", text}}); }),
      library_(loop_, o.photos.value_or(photos::FolderLibrary::defaultFolder(root_)),
               o.screen),
      libraries_(library_),
      screen_(o.screen.width, o.screen.height, 2.0),
      apps_(o.canOpen,
            [this](const uikit::URL& url) {
              // The event goes out before the listener is called; the listener is looked at on
              // each opening, so it may be set after construction.
              events_.emit("open-url", {{"url", url.absoluteString()}});
              if (urlOpened_) urlOpened_(url.absoluteString());
            }),
      env_{classes_, loop_, darwin, log_, root_, libraries_, screen_, apps_, &failedWrites_},
      photosGiven_(o.photos.has_value()) {
  darwin.addPostListener([this](const std::string& name) { events_.emit("notification", {{"name", name}}); });
}

std::optional<std::string> SettingsApp::start() {
  if (auto err = installDeliverables(root_)) return err;
  // A device always has its photos folder; an empty one is an empty library.
  if (!photosGiven_) {
    // The error code keeps a failure from throwing; it is not read, so start goes on without the
    // folder.
    std::error_code ec;
    std::filesystem::create_directories(library_.photosFolder(), ec);
  }
  std::string why, note;
  auto bundle = openSettingsBundle(root_, &why, &note);
  if (!bundle) return "cannot load the settings bundle: " + why;
  // A note can come with a bundle that did open, so it is logged and does not stop the start.
  if (!note.empty()) log_.log(note);
  auto* load = reinterpret_cast<preferences::BundleLoadFunction*>(bundle->symbol(kBundleLoadSymbol));
  if (!load) return std::string("the settings bundle has no ") + kBundleLoadSymbol;
  load(env_);
  return std::nullopt;
}

std::unique_ptr<PageStack> SettingsApp::newPageStack() {
  // The root page is pushed on the navigation directly and not through open(), so it adds no step.
  // If the class is unknown the stack comes back without a page.
  auto stack = std::make_unique<PageStack>(classes_, loop_);
  // The one place a way through the bundle starts: on the page its Settings entry opens.
  if (auto page = classes_.makePage(kBundleRootPageClass)) stack->navigation().pushViewController(page, false);
  return stack;
}

}  // namespace hosts::settings_app
