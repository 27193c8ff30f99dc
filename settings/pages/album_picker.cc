/*
 * Gathers group names from an asynchronous enumeration and turns them into two list rows on the
 * page. The names sit in a shared vector that the callback fills call by call; a null group marks
 * the end and triggers the building of the rows.
 */
#include "settings/pages/album_picker.h"

#include <vector>

#include "platform/foundation/log.h"
#include "platform/photos/library.h"

namespace settings {

using preferences::CellType;
using preferences::Value;

void startAlbumPicker(const std::shared_ptr<PreferencesPage>& page, SettingsBundle& bundle, AlbumRowIdentifiers ids) {
  auto names = std::make_shared<std::vector<std::string>>();
  // The page keeps no reference to the library: the walk owns what it needs until it ends.
  std::unique_ptr<photos::Library> library = bundle.env().photoLibraries.makeLibrary();
  if (!library) return;
  foundation::Log& log = bundle.env().log;
  library->enumerateGroups(
      photos::kAllGroupTypes,
      [page, names, ids](const photos::Group* group, bool&) {
        if (group) {
          // Inserting at the front reverses the order: groups A, B, C end up as C, B, A.
          if (std::optional<std::string> name = group->name()) names->insert(names->begin(), std::move(*name));
          return;
        }
        std::vector<Value> values(names->begin(), names->end());
        auto albumRow = [&](const char* label, const std::string& identifier) {
          preferences::SpecifierRef row = page->valueRow(label, identifier, CellType::LinkList);
          row->setValues(values, *names, *names);
          return row;
        };
        page->insertSpecifier(albumRow("Lockscreen", ids.lockscreen), "fourthGroup", false);
        // Placed after the Lockscreen row by that row's identifier, so the Lockscreen insertion
        // has to come first.
        page->insertSpecifier(albumRow("Homescreen", ids.homescreen), ids.lockscreen, false);
      },
      [&log](const photos::Error& error) {
        log.log(foundation::formatObjects("\n\n [Lumiroll Settings] Following error occured: %@", {error.description}));
      });
}

}  // namespace settings
