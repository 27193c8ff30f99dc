/*
 * Tests preference pages together with the class registry, the navigation controller and the
 * chooser page. The fixture makes its page through the registry, and pushing it on the navigation
 * controller loads the view, which builds the rows and their cells. From there the tests insert,
 * remove, reload and tap rows and look at the list, the cells and the top page. The tests at the
 * end use editable pages and a registry directly, with no navigation.
 */
#include "platform/preferences/list_controller.h"

#include <gtest/gtest.h>

#include "platform/preferences/class_registry.h"
#include "platform/preferences/editable_list_controller.h"
#include "platform/preferences/list_items_controller.h"
#include "platform/preferences/table_cell.h"
#include "platform/uikit/navigation_controller.h"

namespace preferences {
namespace {

// Title and identifier get the same text. The row has no getter, setter or action, so a test adds
// just what it needs.
SpecifierRef row(std::string id, CellType cell = CellType::Link, std::optional<std::string> detail = std::nullopt) {
  SpecifierRef s = Specifier::preferenceSpecifierNamed(id, nullptr, {}, {}, std::move(detail), cell, std::nullopt);
  s->setIdentifier(std::move(id));
  return s;
}

// A page whose rows are given by the test; counts its builds.
struct Page : ListController {
  const std::vector<SpecifierRef>& specifiers() override {
    // Builds only while the list is empty, so `builds` rises on the first request and after a
    // reload has cleared the list, not after an insert.
    if (_specifiers.empty()) {
      ++builds;
      _specifiers = make();
    }
    return _specifiers;
  }
  std::function<std::vector<SpecifierRef>()> make;
  int builds = 0;
};

class Framework : public ::testing::Test {
 protected:
  std::shared_ptr<Page> page(std::function<std::vector<SpecifierRef>()> make) {
    // Going through the registry gives the page its classes() pointer; a page made directly would
    // make no cells and open no detail page. A second call in one test would get the first call's
    // rows, since the name is already taken.
    classes.registerPage("Page", [make] {
      auto p = std::make_shared<Page>();
      p->make = make;
      return p;
    });
    return std::static_pointer_cast<Page>(classes.makePage("Page"));
  }
  // Declared before `nav`, so it is destroyed after it: pages still on the stack point to this
  // registry.
  ClassRegistry classes;
  uikit::NavigationController nav;
};

TEST_F(Framework, InsertPlacesTheRowAfterTheFirstWithThatIdentifier) {
  auto p = page([] { return std::vector{row("a"), row("b"), row("a")}; });
  nav.pushViewController(p, false);
  // Two rows are called "a". The new one goes behind the first, so a, b, a becomes a, x, b, a.
  ASSERT_TRUE(p->insertSpecifier(row("x"), "a", false));
  EXPECT_FALSE(p->insertSpecifier(row("y"), "missing", false));
  std::vector<std::string> ids;
  for (const auto& s : p->specifiers()) ids.push_back(*s->identifier());
  EXPECT_EQ(ids, (std::vector<std::string>{"a", "x", "b", "a"}));
  EXPECT_EQ(p->specifierForID("x"), p->specifiers()[1]);
  EXPECT_EQ(p->specifierForID("none"), nullptr);
  // The insert changed the cached list itself, so asking for the rows again did not rebuild them
  // and lose "x".
  EXPECT_EQ(p->builds, 1);
}

TEST_F(Framework, CellsAreMadeForTheRowsThatNameACellClassAndRemadeOnReload) {
  int made = 0;
  classes.registerCell("Custom", [&made](uikit::TableViewCellStyle style, const std::string& reuse,
                                         const SpecifierRef& s) {
    ++made;
    return std::make_shared<TableCell>(style, reuse, s);
  });
  auto p = page([] {
    SpecifierRef custom = row("custom", CellType::StaticText);
    custom->setProperty("cellClass", ClassName{"Custom"});
    SpecifierRef unknown = row("unknown", CellType::StaticText);
    unknown->setProperty("cellClass", ClassName{"NoSuchCell"});
    return std::vector{row("plain"), custom, unknown};
  });
  nav.pushViewController(p, false);
  // Three rows but one cell: "plain" names no class, and "NoSuchCell" is not registered, which
  // leaves its row without a cell and is no error.
  EXPECT_EQ(made, 1);
  auto cell = p->specifierForID("custom")->cellObject();
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->className(), "Custom");
  EXPECT_EQ(cell->specifier(), p->specifierForID("custom"));
  EXPECT_FALSE(p->specifierForID("plain")->cellObject());
  EXPECT_FALSE(p->specifierForID("unknown")->cellObject());

  SpecifierRef before = p->specifierForID("custom");
  // The test's own reference has to go, or it would keep the old cell alive and the check on
  // `before` would fail.
  cell.reset();
  p->reloadSpecifiers();
  EXPECT_EQ(p->builds, 2);
  // The rebuild made a new row object, and cells belong to row objects, so the same identifier
  // still gets a second cell.
  EXPECT_EQ(made, 2);
  EXPECT_FALSE(before->cellObject()) << "the old row's cell left with it";
  EXPECT_TRUE(p->specifierForID("custom")->cellObject());
}

TEST_F(Framework, RemovingTheListsOwnElementDropsThatRowsCellOnly) {
  classes.registerCell("Custom", [](uikit::TableViewCellStyle style, const std::string& reuse, const SpecifierRef& s) {
    return std::make_shared<TableCell>(style, reuse, s);
  });
  auto p = page([] {
    std::vector<SpecifierRef> rows{row("first", CellType::StaticText), row("second", CellType::StaticText)};
    for (const auto& r : rows) r->setProperty("cellClass", ClassName{"Custom"});
    return rows;
  });
  nav.pushViewController(p, false);
  SpecifierRef first = p->specifiers()[0];
  // The argument refers to slot 0 of the list. After the erase that slot holds "second", so
  // dropping the cell through the reference would hit the wrong row; the two cell checks below
  // would show it.
  p->removeSpecifier(p->specifiers()[0], false);
  ASSERT_EQ(p->specifiers().size(), 1u);
  EXPECT_EQ(p->specifiers()[0]->identifier(), "second");
  EXPECT_FALSE(first->cellObject()) << "the removed row's cell left with it";
  EXPECT_TRUE(p->specifiers()[0]->cellObject()) << "the row that moved up keeps its cell";
}

TEST_F(Framework, TapPushesTheDetailPageOrSendsTheAction) {
  int actions = 0;
  auto p = page([&actions] {
    // The four rows take different ways through tapRow: a known detail class, an action alone,
    // neither, and a detail class that the registry does not know.
    SpecifierRef act = row("act");
    act->setAction([&actions] { ++actions; });
    return std::vector{row("link", CellType::Link, "PSListController"), act, row("dead"),
                       row("bad", CellType::Link, "NoSuchPage")};
  });
  nav.pushViewController(p, false);
  EXPECT_EQ(p->tapRow(p->specifierForID("link")), ListController::TapResult::PushedDetail);
  auto* top = dynamic_cast<ListController*>(nav.topViewController());
  ASSERT_NE(top, p.get());
  EXPECT_EQ(top->className(), "PSListController");
  EXPECT_EQ(top->specifier(), p->specifierForID("link"));
  // Back to the first page, so that the last check can tell that the three taps below pushed
  // nothing.
  nav.popViewControllerAnimated(true);
  EXPECT_EQ(p->tapRow(p->specifierForID("act")), ListController::TapResult::SentAction);
  EXPECT_EQ(actions, 1);
  EXPECT_EQ(p->tapRow(p->specifierForID("dead")), ListController::TapResult::Nothing);
  EXPECT_EQ(p->tapRow(p->specifierForID("bad")), ListController::TapResult::Nothing);
  EXPECT_EQ(nav.topViewController(), p.get());
}

TEST_F(Framework, TheChooserShowsTheTitlesAndHandsTheChosenValueToTheSetter) {
  std::vector<Value> stored;
  auto p = page([&stored] {
    SpecifierRef list = Specifier::preferenceSpecifierNamed(
        "Mode", nullptr, [&stored](const Value& v, Specifier&) { stored.push_back(v); }, {}, "PSListItemsController",
        CellType::LinkList, std::nullopt);
    list->setIdentifier("mode");
    // Values and titles go together by position, and the values are deliberately not in order:
    // "Lock" is entry 1 with value 2, so storing the position instead of the value would be
    // noticed.
    list->setValues({0, 2, 1}, {"Both", "Lock", "Home"}, {"Both", "Lock", "Home"});
    return std::vector{list};
  });
  nav.pushViewController(p, false);
  ASSERT_EQ(p->tapRow(p->specifierForID("mode")), ListController::TapResult::PushedDetail);
  auto* chooser = dynamic_cast<ListItemsController*>(nav.topViewController());
  ASSERT_TRUE(chooser);
  EXPECT_EQ(chooser->title(), "Mode");
  const auto& rows = chooser->specifiers();
  // One group row and three entries, so entry n stands at rows[n + 1].
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0]->cellType(), CellType::Group);
  EXPECT_EQ(rows[2]->name(), "Lock");
  EXPECT_EQ(rows[2]->cellType(), CellType::ListItem);
  // rows[2] is entry 1, whose value 2 must reach the setter of the row that opened the chooser.
  chooser->tapRow(rows[2]);
  // Entries are 0 to 2, so 3 is refused, and `stored` still holds the one value from the tap.
  EXPECT_FALSE(chooser->chooseEntry(3));
  EXPECT_EQ(stored, (std::vector<Value>{2}));
}

TEST_F(Framework, ValuesGoThroughTheRowsGetterAndSetter) {
  ListController p;
  Value seen;
  SpecifierRef s = Specifier::preferenceSpecifierNamed(
      "x", &p, [&seen](const Value& v, Specifier&) { seen = v; },
      [](Specifier& r) { return std::optional<Value>(*r.identifier()); }, std::nullopt, CellType::Switch,
      std::nullopt);
  s->setIdentifier("id");
  EXPECT_EQ(p.readPreferenceValue(*s), Value("id"));
  EXPECT_TRUE(p.setPreferenceValue(Value(true), *s));
  EXPECT_EQ(seen, Value(true));
  // A group row has neither getter nor setter: reading gives none and writing reports false.
  SpecifierRef bare = Specifier::groupSpecifierWithName("header");
  EXPECT_EQ(p.readPreferenceValue(*bare), std::nullopt);
  EXPECT_FALSE(p.setPreferenceValue(Value(true), *bare));
}

// Rows of a page that can be deleted: a group, a row, a group, two rows.
struct Editable : EditableListController {
  const std::vector<SpecifierRef>& specifiers() override {
    // Deleting one row leaves the list filled, so the next call gives the shortened list and does
    // not build the deleted row again.
    if (_specifiers.empty()) {
      _specifiers = {Specifier::groupSpecifierWithName(std::nullopt), row("add"),
                     Specifier::groupSpecifierWithName(std::nullopt), row("m1", CellType::TitleValue),
                     row("m2", CellType::TitleValue)};
    }
    return _specifiers;
  }
  EditingStyle editingStyleForRowAtIndexPath(IndexPath at) override {
    // Records each question, so the test can tell which rows the page was asked about.
    asked.push_back(at);
    return at.section == 0 ? EditingStyle::None : EditingStyle::Delete;
  }
  std::vector<IndexPath> asked;
};

TEST(EditableListController, SectionsStartAtGroupRowsAndOnlyDeletableRowsGo) {
  Editable page;
  page.specifiers();
  // A copy, so rows[3] and the others keep their meaning after the page's own list shrinks.
  const auto rows = page.specifiers();
  EXPECT_EQ(page.indexPathForSpecifier(*rows[0]), std::nullopt);
  EXPECT_EQ(page.indexPathForSpecifier(*rows[1]), (IndexPath{0, 0}));
  // The groups at 0 and 2 start sections 0 and 1; "m2" is the second row after the latter, hence
  // {1, 1}.
  EXPECT_EQ(page.indexPathForSpecifier(*rows[4]), (IndexPath{1, 1}));
  // "add" has a path, but section 0 answers None. The next row is a group and fails earlier, for
  // want of a path.
  EXPECT_FALSE(page.deleteRow(rows[1]));
  EXPECT_FALSE(page.deleteRow(rows[2]));
  EXPECT_TRUE(page.deleteRow(rows[3]));
  EXPECT_EQ(page.specifiers().size(), 4u);
  EXPECT_EQ(page.specifierForID("m1"), nullptr);
  // Two questions for three attempts: "add" at {0, 0} and "m1" at {1, 0}. The group row was never
  // asked about.
  EXPECT_EQ(page.asked, (std::vector<IndexPath>{{0, 0}, {1, 0}}));
}

TEST(ListController, RowsBeforeTheFirstGroupAreSectionZero) {
  struct Flat : EditableListController {
    // Fills the cached list directly; the specifiers() it inherits gives that list as it is.
    Flat() { _specifiers = {row("a"), Specifier::groupSpecifierWithName("g"), row("b")}; }
  } page;
  EXPECT_EQ(page.indexPathForSpecifier(*page.specifiers()[0]), (IndexPath{0, 0}));
  // "a" already took section 0, so the first group starts section 1 here, not 0.
  EXPECT_EQ(page.indexPathForSpecifier(*page.specifiers()[2]), (IndexPath{1, 0}));
}

TEST(ClassRegistry, KnowsTheFrameworkClassesAndKeepsTheFirstOfAName) {
  ClassRegistry classes;
  for (const char* name : {"PSListController", "PSEditableListController", "PSListItemsController"})
    EXPECT_TRUE(classes.hasPage(name)) << name;
  EXPECT_TRUE(classes.hasCell("PSTableCell"));
  EXPECT_FALSE(classes.registerPage("PSListController", [] { return std::make_shared<EditableListController>(); }));
  // The refused factory would give an editable page, so the failed cast shows that the first one
  // is still in use.
  EXPECT_FALSE(dynamic_cast<EditableListController*>(classes.makePage("PSListController").get()));
  EXPECT_EQ(classes.makePage("Nothing"), nullptr);
  // The factory itself is not empty, so it is registered; that it gives no page shows only when
  // makePage calls it.
  EXPECT_TRUE(classes.registerPage("Gives none", [] { return std::shared_ptr<ListController>(); }));
  EXPECT_EQ(classes.makePage("Gives none"), nullptr);
  EXPECT_EQ(classes.makeCell("Nothing", uikit::TableViewCellStyle::Default, "r", nullptr), nullptr);
}

}  // namespace
}  // namespace preferences
