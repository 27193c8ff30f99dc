/*
 * Turns a settings page into JSON: dumpPage walks the page's specifiers in order and writes one
 * object per row, and viewJson adds the view tree of a row that has its own cell. Values are read
 * through the page at the time of the dump, so two dumps of the same page can differ. A missing
 * label, identifier, title or value is written as null, while fields that belong to one kind of
 * row or view are left out elsewhere.
 */
#include "hosts/settings_app/page_dump.h"

#include "hosts/device_plumbing/plist_json.h"
#include "platform/foundation/time_of_day.h"
#include "platform/preferences/table_cell.h"
#include "platform/uikit/date_picker.h"
#include "platform/uikit/label.h"

namespace hosts {
namespace plist = foundation::plist;
namespace {

Json colorJson(const uikit::Color& c) { return Json::array({c.red, c.green, c.blue, c.alpha}); }

// Tries the class name and the image first; what remains must be a plist value, since std::get
// throws for anything else. A new alternative in Property needs its own branch before the last
// line.
Json propertyJson(const preferences::Property& p) {
  if (const auto* cls = std::get_if<preferences::ClassName>(&p)) return cls->name;
  if (const auto* image = std::get_if<uikit::ImageRef>(&p)) {
    // Only the file name is written, so the dump does not depend on the folder the image was
    // loaded from. An empty image reference becomes null.
    return *image ? Json((*image)->path().filename().string()) : Json(nullptr);
  }
  return plistJson(std::get<plist::Value>(p), PlistJsonStyle::Tagged);
}

}  // namespace

Json viewJson(const uikit::View& view) {
  Json out = Json::object();
  out["kind"] = view.kind();
  const uikit::Rect& f = view.frame();
  out["frame"] = Json::array({f.origin.x, f.origin.y, f.size.width, f.size.height});
  if (view.backgroundColor()) out["backgroundColor"] = colorJson(*view.backgroundColor());
  // These casts are separate tests and not a chain, so a view gets the fields of each type it
  // matches, on top of the kind and frame that all views have.
  if (const auto* cell = dynamic_cast<const preferences::TableCell*>(&view)) {
    out["class"] = cell->className();
    out["style"] = static_cast<int>(cell->style());
    out["reuseIdentifier"] = cell->reuseIdentifier();
  }
  if (const auto* label = dynamic_cast<const uikit::Label*>(&view)) {
    out["text"] = label->text();
    out["font"] = Json{{"name", label->font().name}, {"size", label->font().pointSize}};
    out["textAlignment"] = static_cast<int>(label->textAlignment());
    out["textColor"] = colorJson(label->textColor());
  }
  if (const auto* picker = dynamic_cast<const uikit::DatePicker*>(&view)) {
    out["mode"] = static_cast<int>(picker->datePickerMode());
    // Only the time of day is written; the picker's calendar day does not show in the dump.
    out["time"] = foundation::timeOfDayText(picker->date());
  }
  if (!view.subviews().empty()) {
    Json subviews = Json::array();
    // Recurses depth first and keeps the order of the subviews. A view without any has no
    // "subviews" field, not an empty array.
    for (const auto& child : view.subviews()) subviews.push_back(viewJson(*child));
    out["subviews"] = std::move(subviews);
  }
  return out;
}

Json dumpPage(preferences::ListController& page) {
  Json rows = Json::array();
  // A copy: a getter cannot change the list, but the page owns it.
  const std::vector<preferences::SpecifierRef> specifiers = page.specifiers();
  for (const auto& s : specifiers) {
    Json row = Json::object();
    row["cell"] = static_cast<int>(s->cellType());
    row["label"] = s->name() ? Json(*s->name()) : Json(nullptr);
    row["id"] = s->identifier() ? Json(*s->identifier()) : Json(nullptr);
    // Asks the page, not the specifier, so the row shows what the getter returns now.
    const std::optional<plist::Value> value = page.readPreferenceValue(*s);
    row["value"] = value ? plistJson(*value, PlistJsonStyle::Tagged) : Json(nullptr);
    Json properties = Json::object();
    for (const auto& [key, p] : s->properties()) properties[key] = propertyJson(p);
    row["properties"] = std::move(properties);
    if (s->cellType() == preferences::CellType::LinkList) {
      Json values = Json::array();
      for (const auto& v : s->values()) values.push_back(plistJson(v, PlistJsonStyle::Tagged));
      row["values"] = std::move(values);
      row["titles"] = s->titles();
    }
    if (const auto* field = dynamic_cast<const preferences::TextFieldSpecifier*>(s.get())) {
      row["placeholder"] = field->placeholder();
    }
    if (auto cell = s->cellObject()) row["view"] = viewJson(*cell);
    rows.push_back(std::move(row));
  }
  Json out = Json::object();
  out["class"] = page.className();
  out["title"] = page.title() ? Json(*page.title()) : Json(nullptr);
  out["rows"] = std::move(rows);
  return out;
}

}  // namespace hosts
