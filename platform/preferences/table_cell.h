// PSTableCell: the cell the table makes for a row. A row whose "cellClass" property names a cell
// class gets a cell of that class, made with initWithStyle:reuseIdentifier:specifier:.
#pragma once

#include <string>

#include "platform/preferences/specifier.h"
#include "platform/uikit/table_view_cell.h"

namespace preferences {

class TableCell : public uikit::TableViewCell {
 public:
  // initWithStyle:reuseIdentifier:specifier:
  TableCell(uikit::TableViewCellStyle style, std::string reuseIdentifier, SpecifierRef specifier);
  ~TableCell() override;
  std::string_view kind() const override { return "tableCell"; }

  const SpecifierRef& specifier() const { return specifier_; }
  // The class the cell was made as ("PSTableCell", or the name of a registered custom cell).
  const std::string& className() const { return className_; }

 private:
  friend class ClassRegistry;
  SpecifierRef specifier_;
  std::string className_ = "PSTableCell";
};

}  // namespace preferences
