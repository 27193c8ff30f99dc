// The moments editor: the list page, whose moment rows the user deletes in edit mode, and the add
// moment page with its time picker and Save button.
#pragma once

#include "platform/preferences/editable_list_controller.h"
#include "settings/pages/settings_bundle.h"

namespace settings {

class LumirollSettingsTempovueMomentsListController : public preferences::EditableListController {
 public:
  explicit LumirollSettingsTempovueMomentsListController(SettingsBundle& bundle);
  ~LumirollSettingsTempovueMomentsListController() override;

  // Built from a fresh read whenever the cached list is empty: the "Add moment" section, then one
  // row per stored moment in the stored order (label and identifier the moment's text). A value
  // under `moments` that is not an array of texts shows no moment rows and logs one line.
  const std::vector<preferences::SpecifierRef>& specifiers() override;
  // Rebuilds the rows from the file each time the page comes into view.
  void viewWillAppear(bool animated) override;
  // Section 0 ("Add moment") cannot be deleted; every moment row can.
  preferences::EditingStyle editingStyleForRowAtIndexPath(preferences::IndexPath indexPath) override;
  // Takes the row out, then writes the stored list less one entry equal to the row's identifier
  // (one only, where several are equal). Posts nothing. A value that is not an array of texts is left
  // as it is.
  void removeSpecifier(const preferences::SpecifierRef& row, bool animated) override;

 private:
  SettingsBundle& bundle_;
  bool loggedBadMoments_ = false;
};

class LumirollSettingsTempovueMomentsAddListController : public preferences::ListController {
 public:
  explicit LumirollSettingsTempovueMomentsAddListController(SettingsBundle& bundle);
  ~LumirollSettingsTempovueMomentsAddListController() override;

  // One static row "momentDatePicker" carrying the cell LumirollDatePicker.
  const std::vector<preferences::SpecifierRef>& specifiers() override;
  // Adds the system Save button as the navigation bar's right-hand button.
  void loadView() override;
  // Has the row's cell store its time, then closes the page. Without a cell nothing is stored.
  void saveMomentTapped();
};

}  // namespace settings
