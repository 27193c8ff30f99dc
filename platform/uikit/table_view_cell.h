// UITableViewCell: the view that draws one row. Subviews go into the content view, or straight into
// the cell.
#pragma once

#include <memory>
#include <string>

#include "platform/uikit/view.h"

namespace uikit {

// UITableViewCellStyle
enum class TableViewCellStyle { Default = 0, Value1 = 1, Value2 = 2, Subtitle = 3 };

class TableViewCell : public View {
 public:
  TableViewCell(TableViewCellStyle style, std::string reuseIdentifier);
  ~TableViewCell() override;
  std::string_view kind() const override { return "tableViewCell"; }

  TableViewCellStyle style() const { return style_; }
  const std::string& reuseIdentifier() const { return reuseIdentifier_; }
  View& contentView() { return *contentView_; }

 private:
  TableViewCellStyle style_;
  std::string reuseIdentifier_;
  std::shared_ptr<View> contentView_;
};

}  // namespace uikit
