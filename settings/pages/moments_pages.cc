/*
 * Shows the stored moments as deletable rows and lets the user add one on a second page. The
 * preferences file is what links the two pages: Save has the picker cell store its time and then
 * pops, and the list reads the file again as it comes back into view. A deletion runs the other
 * way, first the row, then the file, then the Tempovue reload. The list page keeps the bundle for
 * its reads and writes, while the add page ignores it and leaves storing to its cell.
 */
#include "settings/pages/moments_pages.h"

#include <algorithm>

#include "preferences_file/keys.h"
#include "settings/cells/lumiroll_date_picker.h"
#include "settings/cells/stored_moments.h"
#include "settings/pages/row_recipes.h"
#include "platform/uikit/navigation_controller.h"

namespace settings {

using preferences::CellType;
using preferences::Specifier;
using preferences::SpecifierRef;
using preferences::Value;

LumirollSettingsTempovueMomentsListController::LumirollSettingsTempovueMomentsListController(SettingsBundle& bundle)
    : bundle_(bundle) {}

LumirollSettingsTempovueMomentsListController::~LumirollSettingsTempovueMomentsListController() = default;

const std::vector<SpecifierRef>& LumirollSettingsTempovueMomentsListController::specifiers() {
  // The three fixed rows mean a built list is not empty, even with no moments, so an empty one has
  // yet to be built or was cleared for a reload.
  if (!_specifiers.empty()) return _specifiers;
  setTitle("Moments");
  std::vector<SpecifierRef> rows{
      rows::group(std::nullopt, "Below are the moments when your wallpaper/wallpapers change."),
      rows::link(this, "Add moment", std::nullopt, "LumirollSettingsTempovueMomentsAddListController"),
      rows::group(std::nullopt),
  };
  const std::optional<foundation::plist::Array> moments = storedMoments(bundle_.readPreferences().get());
  if (!moments) {
    if (!loggedBadMoments_) {
      bundle_.env().log.log("\n\n [Lumiroll Settings] The stored moments are not a list of times; none are shown.");
      // Not reset when the list is rebuilt, so coming back into view repeatedly does not repeat
      // the line.
      loggedBadMoments_ = true;
    }
  } else {
    for (const Value& entry : *moments) {
      // Dereferenced unchecked because storedMoments yields no list at all when an entry is not a
      // text.
      const std::string& text = *entry.get<std::string>();
      SpecifierRef row =
          Specifier::preferenceSpecifierNamed(text, this, {}, {}, std::nullopt, CellType::TitleValue, std::nullopt);
      row->setIdentifier(text);
      row->setProperty("enabled", Value(true));
      rows.push_back(std::move(row));
    }
  }
  _specifiers = std::move(rows);
  return _specifiers;
}

void LumirollSettingsTempovueMomentsListController::viewWillAppear(bool animated) {
  preferences::EditableListController::viewWillAppear(animated);
  // Without this, a moment just saved on the add page would be missing here, as the cached rows
  // would be returned.
  reloadSpecifiers();
}

preferences::EditingStyle LumirollSettingsTempovueMomentsListController::editingStyleForRowAtIndexPath(
    preferences::IndexPath indexPath) {
  // The second, unlabelled group opens section 1, so the moment rows sit outside the section that
  // holds "Add moment". Moving that group changes what can be deleted.
  return indexPath.section == 0 ? preferences::EditingStyle::None : preferences::EditingStyle::Delete;
}

void LumirollSettingsTempovueMomentsListController::removeSpecifier(const SpecifierRef& given, bool animated) {
  // A copy: `given` may be the list's own element, which the superclass's erase overwrites.
  const SpecifierRef row = given;
  preferences::EditableListController::removeSpecifier(row, animated);
  const std::string deleted = row->identifier().value_or("");
  // Removed from the list as stored when the file is written, not as shown: moments another editor
  // added since this page was drawn stay.
  const bool written = bundle_.updatePreferences([&](foundation::plist::Dictionary& file) {
    std::optional<foundation::plist::Array> moments = storedMoments(&file);
    if (!moments) return false;  // not a list of times: left as the file has it
    // One entry only: the other equal moments stay, as their rows do.
    auto it = std::find_if(moments->begin(), moments->end(),
                           [&](const Value& v) { return *v.get<std::string>() == deleted; });
    if (it != moments->end()) moments->erase(it);
    file.insert_or_assign("moments", Value(std::move(*moments)));
    return true;
  });
  // The tweak's pending copy would otherwise fire the deleted moment until its next reload.
  if (written) bundle_.post(preferences_file::kReloadTempovueNotification);
}

LumirollSettingsTempovueMomentsAddListController::LumirollSettingsTempovueMomentsAddListController(SettingsBundle&) {}

LumirollSettingsTempovueMomentsAddListController::~LumirollSettingsTempovueMomentsAddListController() = default;

const std::vector<SpecifierRef>& LumirollSettingsTempovueMomentsAddListController::specifiers() {
  if (!_specifiers.empty()) return _specifiers;
  setTitle("Add moment");
  // The cell's height is given as text.
  _specifiers = {rows::customCell(this, "momentDatePicker", "LumirollDatePicker", "205")};
  return _specifiers;
}

void LumirollSettingsTempovueMomentsAddListController::loadView() {
  preferences::ListController::loadView();
  navigationItem().setRightBarButtonItem(std::make_shared<uikit::BarButtonItem>(
      uikit::BarButtonItem{uikit::BarButtonSystemItem::Save, [this] { saveMomentTapped(); }}));
}

void LumirollSettingsTempovueMomentsAddListController::saveMomentTapped() {
  // Stores before popping, because the pop brings the list page back and that page then reads the
  // file. The cast gives null when the row has no cell yet, and the page still closes.
  if (SpecifierRef row = specifierForID("momentDatePicker")) {
    if (auto* cell = dynamic_cast<LumirollDatePicker*>(row->cellObject().get())) cell->saveDateToPreferences();
  }
  if (uikit::NavigationController* nav = navigationController()) nav->popViewControllerAnimated(true);
}

}  // namespace settings
