// Start-up, the progress step and the details log: entries, their order and
// times, and showing, hiding and copying the log.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "platform/core/NotificationCenter.h"
#include "platform/gui/OperatingSystemVersion.h"
#include "platform/gui/Pasteboard.h"
#include "tests/window/GuiTestSupport.h"
#include "tests/window/LoadedWindow.h"
#include "window/ViewControllerTesting.h"

namespace {

using window_test::drainMainQueue;
using window_testing::windowState;

// Matches an entry's time: a four-digit year, then two-digit month, day, hour, minute and second;
// unanchored, so each pattern adds the anchors and the " | " separator.
const QString kTime = QStringLiteral(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)");

// Posts a "details" notification carrying the line under "logging"; the static gives every post
// the same non-null sender address.
void postDetails(const std::string& line) {
    static const int sender = 0;
    platform::NotificationCenter::defaultCenter().post("details", &sender, {{"logging", line}});
}

using DetailsLogTest = window_test::LaunchedWindowTest;

// After launch the log holds exactly one entry: the time, " | ", the system line and a newline,
// anchored at both ends; escape() keeps any regex characters in the version string literal.
TEST_F(DetailsLogTest, StartUpClearsTheCodesShowsTheFormAndLogsTheSystemFirst) {
    EXPECT_TRUE(windowState().usernrText.isEmpty());
    EXPECT_TRUE(windowState().verificationnrText.isEmpty());
    EXPECT_TRUE(controller()->view1()->isVisible());
    EXPECT_FALSE(controller()->view2()->isVisible());
    EXPECT_FALSE(controller()->view3()->isVisible());

    const QString expected = QStringLiteral("Besturingssysteem: mac OS ") +
                             platform::gui::operatingSystemVersionString();
    const QRegularExpression entry(QLatin1Char('^') + kTime + QStringLiteral(" \\| ") +
                                   QRegularExpression::escape(expected) + QStringLiteral("\n$"));
    EXPECT_TRUE(entry.match(windowState().detailsLog).hasMatch())
        << windowState().detailsLog.toStdString();
}

TEST_F(DetailsLogTest, StartUpWiresTheLookOfButtonsAndFields) {
    for (QPushButton* button :
         {controller()->startBtn(), controller()->closeBtn(), controller()->detailsBtn()}) {
        EXPECT_EQ(button->palette().color(QPalette::Active, QPalette::ButtonText), QColor(0, 0, 0))
            << button->objectName().toStdString();
        EXPECT_FALSE(button->text().isEmpty());
    }
    for (QLineEdit* field : {controller()->usernr(), controller()->verificationnr()}) {
        EXPECT_TRUE(field->styleSheet().contains(QStringLiteral("1px solid #808080")))
            << field->objectName().toStdString();
    }
    EXPECT_EQ(controller()->verificationnr()->palette().color(QPalette::Active, QPalette::Text),
              QColor(0, 0, 0));
}

// Only the part added after `before` is compared, so the start-up entry is left out; the posts are
// drained from the main queue before the log is read.
TEST_F(DetailsLogTest, AppendsEachLineUnchangedWithTheTimeInOrderOfDelivery) {
    const QString before = windowState().detailsLog;
    postDetails("eerste regel");
    // An error text of the certificate operations spans lines with CR LF.
    postDetails("context:\r\n  sleutel: waarde\r\n-- context");
    // A "details" without a line still makes an entry with its time.
    platform::NotificationCenter::defaultCenter().post("details", nullptr, {});
    postDetails("één & <tag> %1");
    drainMainQueue();
    const QString added = windowState().detailsLog.mid(before.size());
    // Each entry is the time, " | ", the line as posted and one newline: CR LF, "&", "<tag>" and
    // "%1" pass through untouched, and the post without a line gives the time, " | " and the
    // newline.
    const QRegularExpression expected(
        QLatin1Char('^') + kTime + QStringLiteral(" \\| eerste regel\n") + kTime +
        QStringLiteral(" \\| context:\r\n  sleutel: waarde\r\n-- context\n") + kTime +
        QStringLiteral(" \\| \n") + kTime + QStringLiteral(" \\| één & <tag> %1\n$"));
    EXPECT_TRUE(expected.match(added).hasMatch()) << added.toStdString();
}

// Six updates against a bar of range 0 to 100: five bring it to 100 in steps of 20, and the sixth
// leaves it at 100 instead of passing the maximum.
TEST_F(DetailsLogTest, EachProgressStepAddsTwentyAndTheBarStaysFullPastItsMaximum) {
    QProgressBar* bar = controller()->indicator();
    const std::vector<int> expected = {20, 40, 60, 80, 100, 100};
    for (int value : expected) {
        platform::NotificationCenter::defaultCenter().post("update", nullptr);
        drainMainQueue();
        EXPECT_EQ(bar->value(), value);
    }
}

TEST_F(DetailsLogTest, TheDetailsButtonShowsAndHidesTheLog) {
    QPushButton* button = controller()->detailsBtn();
    // The view and button are shown first because isVisible() needs every ancestor shown and the
    // interface file hides the details button.
    controller()->view3()->show();
    button->show();

    button->click();
    EXPECT_EQ(button->text(), QStringLiteral("Verberg details"));
    EXPECT_TRUE(controller()->detailsScrollView()->isVisible());
    EXPECT_TRUE(controller()->detailsCopyBtn()->isVisible());
    EXPECT_TRUE(controller()->detailsView()->isReadOnly());
    // The shown text is the whole log at the moment of showing; the view becomes read-only here,
    // as the file leaves it editable.
    EXPECT_EQ(controller()->detailsView()->toPlainText(), windowState().detailsLog);
    EXPECT_TRUE(windowState().detailsShown);

    button->click();
    EXPECT_EQ(button->text(), QStringLiteral("Toon details"));
    EXPECT_FALSE(controller()->detailsScrollView()->isVisible());
    EXPECT_FALSE(controller()->detailsCopyBtn()->isVisible());
    EXPECT_FALSE(windowState().detailsShown);
    // The title keeps the colour the controller gave it.
    EXPECT_EQ(button->palette().color(QPalette::Active, QPalette::ButtonText), QColor(0, 0, 0));

    // copyDetected hides the log as the second press does.
    button->click();
    // The third press shows the log again so copyDetected() has something to hide; it resets the
    // title as the second press did.
    controller()->copyDetected();
    EXPECT_EQ(button->text(), QStringLiteral("Toon details"));
    EXPECT_FALSE(controller()->detailsScrollView()->isVisible());
    EXPECT_FALSE(windowState().detailsShown);
}

// The view holds a copy taken when shown: a line posted later does not appear until hiding and
// showing again, and the single start-up entry then proves the reload replaces the text instead of
// adding to it.
TEST_F(DetailsLogTest, AShownLogDoesNotFollowButALaterShowingHoldsEachEntryOnce) {
    QPushButton* button = controller()->detailsBtn();
    controller()->view3()->show();
    button->show();
    button->click();
    const QString firstShowing = controller()->detailsView()->toPlainText();

    postDetails("later");
    drainMainQueue();
    EXPECT_EQ(controller()->detailsView()->toPlainText(), firstShowing);

    button->click();
    button->click();
    EXPECT_EQ(controller()->detailsView()->toPlainText(), windowState().detailsLog);
    EXPECT_EQ(controller()->detailsView()->toPlainText().count(QStringLiteral("Besturingssysteem")),
              1);
}

// Other text is put on the clipboard first so the copy is seen to overwrite it; the clipboard must
// match the current log, with the line posted after showing, not the view's copy.
TEST_F(DetailsLogTest, CopyPutsTheWholeCurrentLogOnTheClipboardAndKeepsItShown) {
    QPushButton* button = controller()->detailsBtn();
    controller()->view3()->show();
    button->show();
    button->click();
    postDetails("na het tonen\r\nmet CR LF");
    drainMainQueue();
    platform::gui::pasteboard::setString(QStringLiteral("iets anders"));

    controller()->detailsCopyBtn()->click();
    EXPECT_EQ(platform::gui::pasteboard::stringForType(), windowState().detailsLog);
    EXPECT_TRUE(
        windowState().detailsLog.endsWith(QStringLiteral(" | na het tonen\r\nmet CR LF\n")));
    // Unlike copyDetected(), the copy button leaves the log shown and the title unchanged.
    EXPECT_TRUE(controller()->detailsScrollView()->isVisible());
    EXPECT_EQ(button->text(), QStringLiteral("Verberg details"));
}

}  // namespace
