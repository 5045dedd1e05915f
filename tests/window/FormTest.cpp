// The input form and the clipboard pair: the checks, the form's error labels,
// the start-up decision and the upper-casing of what is typed or pasted.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLocale>
#include <QMimeData>
#include <QTest>

#include "platform/gui/Pasteboard.h"
#include "tests/window/GuiTestSupport.h"
#include "tests/window/LoadedWindow.h"
#include "window/ViewControllerTesting.h"

namespace {

using window_test::drainMainQueue;
using window_testing::windowState;

const QString kStartLine = QStringLiteral("Uw certificaat wordt opgehaald bij HAVIRO...");

TEST(CodeChecks, CountUtf16CodeUnitsAndKeepEmptyGroups) {
    ViewController controller;
    struct Case {
        QString text;
        bool usernr;
        bool verificationnr;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("12345678901234"), true, false},
        {QStringLiteral("1234567890123"), false, false},
        {QStringLiteral("123456789012345"), false, false},
        // Seven characters outside the BMP are fourteen code units.
        {QStringLiteral("😀😀😀😀😀😀😀"), true, false},
        {QStringLiteral("AB-CDEF-GHIJ-KLMNOP"), false, true},
        {QStringLiteral("ab-cdef-ghij-klmnop"), false, true},
        {QStringLiteral("  -    -    -      "), false, true},
        {QStringLiteral("😀-ABCD-EFGH-IJKLMN"), false, true},
        {QStringLiteral("-AB-CDEF-GHIJ-KLMNOP"), false, false},
        {QStringLiteral("AB-CDEF-GHIJ-KLMNOP-"), false, false},
        {QStringLiteral("AB--CDEF-GHIJ-KLMNOP"), false, false},
        {QStringLiteral("AB-CDEF-GHIJKLMNOP"), false, false},
        {QStringLiteral("ABC-DEF-GHIJ-KLMNOP"), false, false},
        {QStringLiteral("AB-CDEF-GHIJ-KLMNO"), false, false},
        {QStringLiteral("AB-CDEF-GHIJ-KLMNOPQ"), false, false},
        {QString(), false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(controller.checkUsernr(c.text), c.usernr) << c.text.toStdString();
        EXPECT_EQ(controller.checkVerificationnr(c.text), c.verificationnr) << c.text.toStdString();
    }
}

// Each row starts a window as the program does, with the clipboard as given.
TEST(ClipboardPair, StartsARunOnlyFromTwoWellFormedPiecesTakenExactlyAsCopied) {
    struct Case {
        const char* name;
        std::optional<QString> clipboard;
        bool accepted;
        QString usernrText;  // what the window holds after start-up
        QString verificationnrText;
    };
    const QString user = QStringLiteral("12345678901234");
    const QString code = QStringLiteral("AB-CDEF-GHIJ-KLMNOP");
    const std::vector<Case> cases = {
        {"no text", std::nullopt, false, {}, {}},
        {"empty text", QString(), false, {}, {}},
        {"well formed", user + '|' + code, true, user, code},
        {"lower case kept", QStringLiteral("abcdefghijklmn|ab-cdef-ghij-klmnop"), true,
         QStringLiteral("abcdefghijklmn"), QStringLiteral("ab-cdef-ghij-klmnop")},
        {"line break after", user + '|' + code + '\n', false, user, {}},
        {"blank after", user + '|' + code + ' ', false, user, {}},
        {"blanks around the bar", user + QStringLiteral(" | ") + code, false, {}, {}},
        {"two bars", user + '|' + code + '|', false, {}, {}},
        {"no bar", user + code, false, {}, {}},
        {"13-character user number", user.left(13) + '|' + code, false, {}, {}},
        {"15-character user number", user + '5' + '|' + code, false, {}, {}},
        // The first piece is kept even though the second then fails.
        {"malformed code", user + QStringLiteral("|AB-CDEF-GHIJ"), false, user, {}},
    };
    const window_test::NoServiceEnvironment environment;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.clipboard) {
            platform::gui::pasteboard::setString(*c.clipboard);
        } else {
            platform::gui::pasteboard::clearContents();
        }
        const qsizetype logBefore = windowState().detailsLog.size();
        window_test::LoadedWindow loaded;
        loaded.launch();
        EXPECT_EQ(windowState().usernrText, c.usernrText);
        EXPECT_EQ(windowState().verificationnrText, c.verificationnrText);
        drainMainQueue();
        ViewController* controller = loaded.controller();
        EXPECT_EQ(windowState().detailsLog.mid(logBefore).contains(kStartLine), c.accepted);
        // An accepted pair's run goes on from the progress view (and fails
        // here, with no service to reach); a rejected one shows the form.
        EXPECT_EQ(controller->view1()->isVisible(), !c.accepted);
        if (!c.accepted) {
            EXPECT_FALSE(controller->view2()->isVisible());
            EXPECT_FALSE(controller->view3()->isVisible());
        }
        // The fields never receive the pair's codes.
        EXPECT_TRUE(controller->usernr()->text().isEmpty());
        EXPECT_TRUE(controller->verificationnr()->text().isEmpty());
        // Only read: the clipboard keeps what it held.
        EXPECT_EQ(platform::gui::pasteboard::stringForType(), c.clipboard);
    }
}

// A launched window showing the form; no run can reach a service.
class FormTest : public window_test::LaunchedWindowTest {
protected:
    void SetUp() override {
        LaunchedWindowTest::SetUp();
        ASSERT_TRUE(controller()->view1()->isVisible());
    }
};

TEST_F(FormTest, OpensWithTheKeyboardFocusInTheUserNumber) {
    EXPECT_EQ(window()->focusWidget(), controller()->usernr());
}

TEST_F(FormTest, ReportsEmptyAndMalformedEntriesWithoutStartingARun) {
    struct Case {
        const char* name;
        QString usernr;
        QString verificationnr;
        bool userError;
        std::optional<QString> verificationError;
    };
    const QString required = QStringLiteral("Verificatiecode is een verplicht veld.");
    const QString malformed = QStringLiteral("Foutieve verificatiecode opgegeven.");
    const QString good = QStringLiteral("AB-CDEF-GHIJ-KLMNOP");
    const std::vector<Case> cases = {
        {"both empty", {}, {}, true, required},
        {"user number empty, code well formed", {}, good, true, std::nullopt},
        {"user number empty, code malformed", {}, QStringLiteral("X"), true, std::nullopt},
        {"code empty", QStringLiteral("1"), {}, false, required},
        {"code malformed", QStringLiteral("12345678901234"), QStringLiteral("AB-CDEF-GHIJ"), false,
         malformed},
        // Blanks count as filled; then the code's groups are of the wrong
        // lengths.
        {"blanks only", QStringLiteral("   "), QStringLiteral("  "), false, malformed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A message left from before is hidden by the next check.
        controller()->errorGeneral()->setText(QStringLiteral("S04 - 12:00:00"));
        controller()->errorGeneral()->show();
        controller()->usernr()->setText(c.usernr);
        controller()->verificationnr()->setText(c.verificationnr);
        controller()->startBtn()->click();
        EXPECT_EQ(controller()->errorUser()->isVisible(), c.userError);
        EXPECT_EQ(controller()->errorVerifi()->isVisible(), c.verificationError.has_value());
        if (c.verificationError) {
            EXPECT_EQ(controller()->errorVerifi()->text(), *c.verificationError);
        }
        EXPECT_FALSE(controller()->errorGeneral()->isVisible());
        EXPECT_EQ(controller()->errorUser()->text(),
                  QStringLiteral("Gebruikersnummer is een verplicht veld."));
        EXPECT_EQ(windowState().usernrText, c.usernr);
        EXPECT_EQ(windowState().verificationnrText, c.verificationnr);
    }
    drainMainQueue();
    EXPECT_FALSE(windowState().detailsLog.contains(kStartLine));
    EXPECT_TRUE(controller()->view1()->isVisible());
    EXPECT_EQ(controller()->indicator()->value(), 0);
}

TEST_F(FormTest, TheReturnKeyInEitherFieldRunsTheCheck) {
    for (QLineEdit* field : {controller()->usernr(), controller()->verificationnr()}) {
        controller()->errorUser()->hide();
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_TRUE(controller()->errorUser()->isVisible()) << field->objectName().toStdString();
    }
}

// What a user does in a field, and what the field then holds.
TEST_F(FormTest, UpperCasesTypedAndPastedTextKeepingTheCursorInPlace) {
    struct Case {
        const char* name;
        QString before;
        int cursor;
        int selectionLength;  // selected from the cursor on
        std::function<void(QLineEdit*)> edit;
        QString after;
        int cursorAfter;
    };
    const auto type = [](const char* keys) {
        return [keys](QLineEdit* field) { QTest::keyClicks(field, QString::fromUtf8(keys)); };
    };
    const auto paste = [](const char* text) {
        return [text](QLineEdit* field) {
            QApplication::clipboard()->setText(QString::fromUtf8(text));
            field->paste();
        };
    };
    const std::vector<Case> cases = {
        {"typed", {}, 0, 0, type("ab-12c"), QStringLiteral("AB-12C"), 6},
        {"typed in the middle", QStringLiteral("ABC"), 1, 0, type("x"), QStringLiteral("AXBC"), 2},
        {"pasted", {}, 0, 0, paste("ab-cdef"), QStringLiteral("AB-CDEF"), 7},
        {"pasted over a selection", QStringLiteral("ABCD"), 1, 2, paste("xy"),
         QStringLiteral("AXYD"), 3},
        // Upper case can be longer: the cursor stays after what was typed.
        {"sharp s", QStringLiteral("AB"), 1, 0, type("ß"), QStringLiteral("ASSB"), 3},
        {"pasted sharp s", QStringLiteral("X"), 1, 0, paste("straße"), QStringLiteral("XSTRASSE"),
         8},
        // A single-line field holds no line break; one pasted would be sent
        // in the form, unseen.
        {"pasted line breaks", QStringLiteral("X"), 1, 0, paste("ab-cd\r\nef\n"),
         QStringLiteral("XAB-CDEF"), 8},
        {"pasted in the middle", QStringLiteral("XY"), 1, 0, paste("\n12\u2029"),
         QStringLiteral("X12Y"), 3},
    };
    for (QLineEdit* field : {controller()->usernr(), controller()->verificationnr()}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(field->objectName().toStdString() + ": " + c.name);
            field->setText(c.before);
            field->setCursorPosition(c.cursor);
            if (c.selectionLength > 0) {
                field->setSelection(c.cursor, c.selectionLength);
            }
            c.edit(field);
            EXPECT_EQ(field->text(), c.after);
            EXPECT_EQ(field->cursorPosition(), c.cursorAfter);
            EXPECT_FALSE(field->hasSelectedText());
        }
    }
}

TEST_F(FormTest, UpperCasingIgnoresTheUsersLocale) {
    // In a Turkish locale "i" would become a dotted capital I.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    QTest::keyClicks(controller()->usernr(), QStringLiteral("ijk"));
    QLocale::setDefault(previous);
    EXPECT_EQ(controller()->usernr()->text(), QStringLiteral("IJK"));
}

TEST_F(FormTest, KeepsASelectionAndItsDirectionAcrossTheUpperCasing) {
    // "ß" before the selection moves it by one; the cursor stays at the end
    // of the selection where it was.
    struct Case {
        int start;
        int length;  // negative: the cursor at the selection's start
        int cursorAfter;
    };
    QLineEdit* field = controller()->verificationnr();
    for (const Case& c : {Case{2, 2, 5}, Case{4, -2, 3}}) {
        field->setText(QStringLiteral("ßabcd"));
        field->setSelection(c.start, c.length);
        ASSERT_EQ(field->selectedText(), QStringLiteral("bc"));
        controller()->controlTextDidChange(field);
        EXPECT_EQ(field->text(), QStringLiteral("SSABCD"));
        EXPECT_EQ(field->selectedText(), QStringLiteral("BC"));
        EXPECT_EQ(field->cursorPosition(), c.cursorAfter);
    }
}

}  // namespace
