/*
 * Builds the JSON that the browser draws a settings page from. webPageJson starts from the page's
 * dump and adds to each row, matched by position with the page's specifiers, its kind, what it
 * opens, notes, labels and icon, then the facts of the page as a whole. addAlbumFacts is a second
 * step on that result: it reads the path, kind and label already there, so it must come after.
 */
#include "hosts/settings_web/page_json.h"

#include "hosts/setting_checks/setting_findings.h"
#include "hosts/settings_app/page_dump.h"
#include "hosts/settings_app/page_stack.h"
#include "hosts/settings_web/embedded_assets.h"
#include "platform/preferences/editable_list_controller.h"
#include "platform/preferences/list_items_controller.h"
#include "preferences_file/keys.h"

namespace hosts::web {
namespace {

using preferences::CellType;

// These words are read again in this code: addAlbumFacts looks for "entry", so a change here must
// be made there too.
const char* kindName(CellType type) {
  switch (type) {
    case CellType::Group: return "group";
    case CellType::Link: return "link";
    case CellType::LinkList: return "list";
    case CellType::ListItem: return "entry";
    case CellType::TitleValue: return "titleValue";
    case CellType::Slider: return "slider";
    case CellType::Switch: return "switch";
    case CellType::StaticText: return "static";
    case CellType::EditText: return "text";
  }
  return "static";
}

const char* buttonName(uikit::BarButtonSystemItem item) {
  switch (item) {
    case uikit::BarButtonSystemItem::Done: return "Done";
    case uikit::BarButtonSystemItem::Cancel: return "Cancel";
    case uikit::BarButtonSystemItem::Edit: return "Edit";
    case uikit::BarButtonSystemItem::Save: return "Save";
    case uikit::BarButtonSystemItem::Add: return "Add";
  }
  return "Done";
}

// The entry of the chooser whose value the opening row holds now, or -1.
int chosenEntry(preferences::ListItemsController& chooser) {
  const auto& parent = chooser.specifier();
  if (!parent || !parent->target()) return -1;
  const std::optional<preferences::Value> now = parent->target()->readPreferenceValue(*parent);
  if (!now) return -1;
  for (std::size_t i = 0; i < parent->values().size(); ++i) {
    if (parent->values()[i] == *now) return static_cast<int>(i);
  }
  return -1;
}

// What the home-screen host will do instead with the value a row shows, as `lumiroll check` finds
// it; none when it uses the value as it is.
std::optional<std::string> valueNote(preferences::ListController& page, preferences::Specifier& row) {
  if (!row.identifier()) return std::nullopt;
  // Rows whose identifier is no known preferences key get no note.
  const preferences_file::Key* key = preferences_file::findKey(*row.identifier());
  // Albums are chosen from the albums there are; the chooser shows which.
  if (!key || key->kind == preferences_file::Kind::Text) return std::nullopt;
  const std::optional<preferences::Value> value = page.readPreferenceValue(row);
  if (!value) return std::nullopt;
  if (key->kind == preferences_file::Kind::IntervalText) {
    // An empty field is the built-in interval the footer names.
    if (const auto* text = value->get<std::string>(); text && text->empty()) return std::nullopt;
  }
  // The empty shelf is enough, because keys of kind Text have returned above. The first finding
  // alone is shown.
  const std::vector<std::string> findings = check::settingFindings(key->name, *value, check::AlbumShelf{});
  if (findings.empty()) return std::nullopt;
  return findings.front();
}

// What the browser calls a control the bundle draws without a label, and the unit of its value.
struct WebLabel {
  std::string_view key;
  const char* name;
  const char* unit;
};
// Matched by row identifier in webPageJson. A null unit adds no unit to the row.
constexpr WebLabel kWebLabels[] = {
    {"blurStrengthLumiroll", "Blur strength", nullptr},
    {"blurStrengthTempovue", "Blur strength", nullptr},
    {"tempovueTime", "Interval", "seconds"},
};

}  // namespace

Json webPageJson(preferences::ListController& page, const std::vector<std::string>& path) {
  Json out = dumpPage(page);
  const std::vector<preferences::SpecifierRef> rows = page.specifiers();
  auto* editable = dynamic_cast<preferences::EditableListController*>(&page);
  Json& shown = out["rows"];
  // The dump's rows and the specifiers are paired by index; the shorter of the two bounds the
  // loop, so neither is read past its end.
  for (std::size_t i = 0; i < rows.size() && i < shown.size(); ++i) {
    auto& s = *rows[i];
    Json& row = shown[i];
    row["index"] = i;
    row["kind"] = kindName(s.cellType());
    // A detail class wins over an action when a row has both. Only such a row gets a step, the
    // name it is opened by.
    if (s.detailControllerClass()) {
      row["opens"] = "page";
      row["step"] = settings_app::rowName(s);
    } else if (s.action()) {
      row["opens"] = "action";
    }
    if (auto note = valueNote(page, s)) row["note"] = *note;
    for (const WebLabel& label : kWebLabels) {
      if (!s.identifier() || *s.identifier() != label.key) continue;
      // The bundle's own name is kept when it has one; the unit is added either way.
      if (!s.name() || s.name()->empty()) row["name"] = label.name;
      if (label.unit) row["unit"] = label.unit;
    }
    if (editable) {
      const auto where = editable->indexPathForSpecifier(s);
      // False when the row has no index path, so the editing style is asked for just where there
      // is one.
      row["deletable"] = where && editable->editingStyleForRowAtIndexPath(*where) == preferences::EditingStyle::Delete;
    }
    // Icons only from the compiled-in set, by file name.
    if (const auto* icon = s.propertyForKey("iconImage")) {
      if (const auto* image = std::get_if<uikit::ImageRef>(icon); image && *image) {
        // The folder part is dropped: an image at any path ending in twitter.png becomes
        // /assets/icons/twitter.png, and the row gets an icon if that asset exists.
        const std::string url = "/assets/icons/" + (*image)->path().filename().string();
        if (findAsset(url)) row["icon"] = url;
      }
    }
  }
  out["path"] = path;
  out["editable"] = editable != nullptr;
  // A button without an action is left out, so the browser shows none that does nothing.
  if (const auto& button = page.navigationItem().rightBarButtonItem(); button && button->action)
    out["button"] = buttonName(button->systemItem);
  if (auto* chooser = dynamic_cast<preferences::ListItemsController*>(&page)) out["chosen"] = chosenEntry(*chooser);
  return out;
}

void addAlbumFacts(Json& page, const photos::FolderScan& library) {
  // Only a page whose last path step begins with albumName is an album chooser here; any other
  // page is left as it is.
  const Json& path = page["path"];
  if (!path.is_array() || path.empty() || !path.back().is_string() || !path.back().get<std::string>().starts_with("albumName"))
    return;
  for (Json& row : page["rows"]) {
    if (row.value("kind", "") != "entry" || !row["label"].is_string()) continue;
    for (const photos::ScannedAlbum& album : library.albums) {
      if (album.name != row["label"].get<std::string>()) continue;
      // An empty album gets a count of 0 and no cover, so a reader must not expect the cover key.
      Json facts{{"photos", album.photos.size()}};
      if (!album.photos.empty()) facts["cover"] = album.photos.front().fileName;
      row["album"] = std::move(facts);
      // Album names are compared exactly, and the first of that name in the scan supplies the
      // facts.
      break;
    }
  }
}

}  // namespace hosts::web
