/*
 * Fills the host's class registry with factories, so that pages and cells can be created from the
 * class names that rows carry as text. Two small templates wrap the construction of a page and of
 * a cell, and one function lists the names. The factories run later, whenever the host asks for a
 * class, and reach back to the bundle then.
 */
#include "settings/pages/bundle_classes.h"

#include <memory>

#include "settings/cells/banner_cell.h"
#include "settings/cells/cycle_date_picker.h"
#include "settings/cells/lumiroll_date_picker.h"
#include "settings/pages/blur_page.h"
#include "settings/pages/cycle_page.h"
#include "settings/pages/general_page.h"
#include "settings/pages/lumiroll_page.h"
#include "settings/pages/moments_pages.h"
#include "settings/pages/root_page.h"
#include "settings/pages/tempovue_page.h"

namespace settings {
namespace {

template <typename Page>
void page(SettingsBundle& bundle, const char* name) {
  // The factory captures the bundle by reference, so the bundle must outlive the registry's use of
  // it. Each call makes a new page object.
  bundle.env().classes.registerPage(name, [&bundle] { return std::make_shared<Page>(bundle); });
}

template <typename Cell>
void cell(SettingsBundle& bundle, const char* name) {
  // The registry passes a style and a text as well, but these cells are built from the bundle and
  // the row alone.
  bundle.env().classes.registerCell(
      name, [&bundle](uikit::TableViewCellStyle, const std::string&, const preferences::SpecifierRef& row) {
        return std::make_shared<Cell>(bundle, row);
      });
}

}  // namespace

// The names are matched as text with those given to rows::link and rows::customCell, such as
// "CycleDatePickerStart" on the cycle page. The compiler cannot check them, so renaming a class
// means changing the text here and in each row that uses it.
void registerBundleClasses(SettingsBundle& bundle) {
  page<LumirollSettingsListController>(bundle, "LumirollSettingsListController");
  page<LumirollSettingsGeneralListController>(bundle, "LumirollSettingsGeneralListController");
  page<LumirollSettingsLumirollListController>(bundle, "LumirollSettingsLumirollListController");
  page<LumirollSettingsLumirollBlurListController>(bundle, "LumirollSettingsLumirollBlurListController");
  page<LumirollSettingsLumirollCycleListController>(bundle, "LumirollSettingsLumirollCycleListController");
  page<LumirollSettingsTempovueListController>(bundle, "LumirollSettingsTempovueListController");
  page<LumirollSettingsTempovueBlurListController>(bundle, "LumirollSettingsTempovueBlurListController");
  page<LumirollSettingsTempovueMomentsListController>(bundle, "LumirollSettingsTempovueMomentsListController");
  page<LumirollSettingsTempovueMomentsAddListController>(bundle, "LumirollSettingsTempovueMomentsAddListController");
  cell<LumirollBanner>(bundle, "LumirollBanner");
  cell<CycleDatePickerStart>(bundle, "CycleDatePickerStart");
  cell<CycleDatePickerEnd>(bundle, "CycleDatePickerEnd");
  cell<LumirollDatePicker>(bundle, "LumirollDatePicker");
}

}  // namespace settings
