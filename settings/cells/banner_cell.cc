/*
 * Builds the whole banner in the constructor: it colours the cell, then lays one label across it
 * at the main screen's width in points.
 */
#include "settings/cells/banner_cell.h"

#include "platform/uikit/label.h"

namespace settings {

LumirollBanner::LumirollBanner(SettingsBundle& bundle, const preferences::SpecifierRef& row)
    : preferences::TableCell(uikit::TableViewCellStyle::Default, "lumirollBannerCell", row) {
  // Components run from 0 to 1, so 74 of 255 in all three gives an opaque grey of about 0.29.
  setBackgroundColor(uikit::Color::colorWithRed(74 / 255.0, 74 / 255.0, 74 / 255.0, 1.0));
  const double width = bundle.env().mainScreen.bounds().size.width;
  auto label = std::make_shared<uikit::Label>(uikit::makeRect(0, 0, width, 206.0));
  label->setFont(uikit::Font::fontWithName("Helvetica-Light", 60.0));
  label->setTextAlignment(uikit::TextAlignment::Center);
  label->setTextColor(uikit::Color::whiteColor());
  label->setText("#oxtenvale");
  // The label goes straight into the cell, not into its content view.
  addSubview(label);
}

LumirollBanner::~LumirollBanner() = default;

}  // namespace settings
