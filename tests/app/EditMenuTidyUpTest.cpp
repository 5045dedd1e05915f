// The application delegate's tidy-up of the end of the "Edit" menu, as one
// table: each row is a main menu before the tidy-up and the Edit menu after it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <memory>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "platform/application/Menu.h"

namespace {

// An item as the rows write it: "-" a separator, "" an item without action,
// any other text the item's action name. Titles are made from the action so
// that a row can show the action alone decides.
using Items = std::vector<std::string>;

const std::string kPalette = "orderFrontCharacterPalette:";
const std::string kDictation = "startDictation:";

struct Row {
    const char* name;
    const char* editTitle;  // the title of the menu that holds the items
    Items items;
    Items expected;
    bool itemsInSubmenu = true;  // false: the "Edit" item opens no menu
};

void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

void fill(QMenu& menu, const Items& items) {
    for (const std::string& item : items) {
        if (item == "-") {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(QString::fromStdString("Item " + item));
        if (!item.empty()) action->setProperty("action", QString::fromStdString(item));
    }
}

Items describe(const QMenu& menu) {
    Items items;
    for (const QAction* action : menu.actions()) {
        items.push_back(
            action->isSeparator() ? "-" : action->property("action").toString().toStdString());
    }
    return items;
}

class EditMenuTidyUpTest : public testing::TestWithParam<Row> {};

TEST_P(EditMenuTidyUpTest, RemovesOnlyWhatIsLastAtEachStep) {
    const Row& row = GetParam();
    QMenuBar menuBar;
    menuBar.addMenu(QStringLiteral("Bestand"))->addAction(QStringLiteral("Sluiten"));
    QMenu edit(QString::fromUtf8(row.editTitle));
    fill(edit, row.items);
    if (row.itemsInSubmenu) {
        menuBar.addMenu(&edit);
    } else {
        menuBar.addAction(QString::fromUtf8(row.editTitle));
    }
    platform::application::setMainMenu(&menuBar);

    AppDelegate().applicationDidFinishLaunching();

    EXPECT_EQ(describe(edit), row.expected);
    EXPECT_EQ(menuBar.actions().size(), 2) << "no other menu changes";
    platform::application::setMainMenu(nullptr);
}

const Row kRows[] = {
    {"DictationLastKeepsThePalette",
     "Edit",
     {"copy:", "-", kPalette, kDictation},
     {"copy:", "-", kPalette}},
    {"PaletteLastRemovesAllThree", "Edit", {"copy:", "-", kDictation, kPalette}, {"copy:"}},
    {"DictationAndSeparator", "Edit", {"copy:", "-", kDictation}, {"copy:"}},
    {"SeparatorAlone", "Edit", {"copy:", "paste:", "-"}, {"copy:", "paste:"}},
    {"TwoSeparatorsLoseOnlyTheLast", "Edit", {"copy:", "-", "-"}, {"copy:", "-"}},
    {"PaletteAfterAnOrdinaryItem", "Edit", {"copy:", kPalette}, {"copy:"}},
    {"TheWholeEditMenu",
     "Edit",
     {"undo:", "redo:", "-", "cut:", "copy:", "paste:", "selectAll:", "-", kPalette, kDictation},
     {"undo:", "redo:", "-", "cut:", "copy:", "paste:", "selectAll:", "-", kPalette}},
    {"NothingToRemove", "Edit", {"undo:", "copy:"}, {"undo:", "copy:"}},
    // Recognised by the action alone: an item without one matches nothing.
    {"ItemWithoutActionStays", "Edit", {"copy:", "-", ""}, {"copy:", "-", ""}},
    // A menu that runs empty has no last item for the steps that follow.
    {"DictationAloneEmptiesTheMenu", "Edit", {kDictation}, {}},
    {"EmptyEditMenu", "Edit", {}, {}},
    {"OnlyTheExactTitleCounts", "Bewerken", {"copy:", "-", kPalette}, {"copy:", "-", kPalette}},
    {"EditItemWithoutSubmenu", "Edit", {"copy:", "-", kPalette}, {"copy:", "-", kPalette}, false},
};

INSTANTIATE_TEST_SUITE_P(Menus, EditMenuTidyUpTest, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<Row>& info) {
                             return std::string(info.param.name);
                         });

TEST(EditMenuTidyUpTest, NoMainMenuIsNoFault) {
    platform::application::setMainMenu(nullptr);
    AppDelegate().applicationDidFinishLaunching();
    SUCCEED();
}

}  // namespace

// The application is made when the tests run, not when they are listed, so
// that listing needs no display.
class ApplicationEnvironment : public testing::Environment {
public:
    ApplicationEnvironment(int& argc, char** argv) : argc_(argc), argv_(argv) {}
    void SetUp() override { application_ = std::make_unique<QApplication>(argc_, argv_); }
    void TearDown() override { application_.reset(); }

private:
    int& argc_;
    char** argv_;
    std::unique_ptr<QApplication> application_;
};

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    testing::AddGlobalTestEnvironment(new ApplicationEnvironment(argc, argv));
    return RUN_ALL_TESTS();
}
