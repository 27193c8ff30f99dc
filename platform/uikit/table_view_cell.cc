/*
 * Sets up a table cell around a content view that it creates and shares ownership of.
 */
#include "platform/uikit/table_view_cell.h"

namespace uikit {

TableViewCell::TableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : style_(style), reuseIdentifier_(std::move(reuseIdentifier)), contentView_(std::make_shared<View>()) {
  // Added first, so subviews put straight into the cell later lie above the content view.
  addSubview(contentView_);
}

TableViewCell::~TableViewCell() = default;

}  // namespace uikit
