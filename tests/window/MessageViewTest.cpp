// The message view against real widgets on the offscreen platform: texts from
// a web service shown whole, as typed, wrapped where no blank serves, and
// copied back exactly as given.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QThreadPool>

#include "platform/gui/MessageView.h"
#include "tests/window/GuiTestSupport.h"

namespace {

using platform::gui::MessageView;
using window_test::waitFor;

// 600 Base64 characters without a blank, as a certificate's text comes.
QString base64Text() {
    QString text;
    const QString alphabet =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
    for (int i = 0; i < 600; ++i) text += alphabet.at((i * 7) % alphabet.size());
    return text;
}

QString repeated(const QString& piece, int count) {
    QString text;
    text.reserve(piece.size() * count);
    for (int i = 0; i < count; ++i) text += piece;
    return text;
}

class MessageViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        view_.resize(400, 200);
        view_.show();
    }
    // Sets the text and waits until it is the one shown.
    void show(const QString& text) {
        bool shown = false;
        const auto connection =
            QObject::connect(&view_, &MessageView::textShown, [&shown] { shown = true; });
        view_.setText(text);
        EXPECT_TRUE(waitFor([&shown] { return shown; }));
        QObject::disconnect(connection);
        QCoreApplication::processEvents();
    }
    QString copyAll() {
        view_.selectAll();
        view_.copy();
        return QApplication::clipboard()->text();
    }

    MessageView view_;
};

TEST_F(MessageViewTest, MarkupIsShownAsTypedAndLoadsNothing) {
    const QString message = QStringLiteral(
        "<h1 style=\"color:green\">Certificaat succesvol ge&iuml;nstalleerd.</h1>"
        "<img src=\"file:///etc/passwd\"> - 12:00:00");
    show(message);
    EXPECT_EQ(view_.document()->toPlainText(), message);
    EXPECT_EQ(view_.text(), message);
    // One paragraph of plain characters: no heading, no image, no entity.
    EXPECT_EQ(view_.document()->blockCount(), 1);
    const QString html = view_.document()->toHtml();
    EXPECT_FALSE(html.contains(QStringLiteral("<h1"))) << html.toStdString();
    EXPECT_FALSE(html.contains(QStringLiteral("<img"))) << html.toStdString();
    EXPECT_TRUE(view_.document()->toRawText().contains(QStringLiteral("&iuml;")));
}

TEST_F(MessageViewTest, ALongWordWrapsInsideTheViewAndItsTimeIsReachable) {
    const QString message = base64Text() + QStringLiteral(" - 12:34:56");
    show(message);
    const QTextBlock block = view_.document()->firstBlock();
    ASSERT_NE(block.layout(), nullptr);
    EXPECT_GT(block.layout()->lineCount(), 3) << "the text runs off in one line";
    for (int i = 0; i < block.layout()->lineCount(); ++i) {
        EXPECT_LE(block.layout()->lineAt(i).naturalTextWidth(), view_.viewport()->width())
            << "line " << i;
    }
    EXPECT_EQ(view_.horizontalScrollBar()->maximum(), 0);
    // Scrolled to its end, the time of day is in view.
    view_.moveCursor(QTextCursor::End);
    view_.ensureCursorVisible();
    EXPECT_TRUE(view_.viewport()->rect().contains(view_.cursorRect()));
    EXPECT_EQ(copyAll(), message);
}

TEST_F(MessageViewTest, AShortMessageTakesTheHeightOfItsLinesAndALongOneTheRoomThereIs) {
    show(QStringLiteral("Gebruiker onbekend (S01). - 12:00:00"));
    const int line = view_.fontMetrics().lineSpacing();
    EXPECT_LT(view_.sizeHint().height(), 3 * line);
    EXPECT_EQ(view_.sizePolicy().verticalPolicy(), QSizePolicy::Maximum);

    show(repeated(QStringLiteral("Fout S05 "), 2000));
    EXPECT_EQ(view_.sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
    EXPECT_GT(view_.verticalScrollBar()->maximum(), 0) << "the rest is reached by scrolling";
}

TEST_F(MessageViewTest, TextsOfMegabytesAreShownWholeAndCopiedBackExactly) {
    struct Case {
        const char* name;
        QString text;
    };
    const std::vector<Case> cases = {
        {"one word of 4 MB", repeated(QStringLiteral("QUJD"), 1024 * 1024)},
        {"words of 1 MB", repeated(QStringLiteral("Fout S05 "), 120'000)},
        {"lines and words", repeated(QStringLiteral("regel een\r\nregel twee\n"), 50'000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString message = c.text + QStringLiteral(" - 12:34:56");
        show(message);
        // Line breaks come back as LF.
        const QString lf = QString(message).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        EXPECT_EQ(view_.text(), lf);
        // No paragraph is long enough to hold the event loop while it is
        // laid out.
        int longest = 0;
        for (QTextBlock b = view_.document()->begin(); b.isValid(); b = b.next()) {
            longest = std::max(longest, b.length());
        }
        EXPECT_LE(longest, 8193);
        EXPECT_EQ(copyAll(), lf);
    }
}

TEST_F(MessageViewTest, ALaterTextWinsOverALongerOneStillBeingPrepared) {
    view_.setText(repeated(QStringLiteral("x"), 4 * 1024 * 1024));
    view_.setText(QStringLiteral("kort"));
    EXPECT_EQ(view_.text(), QStringLiteral("kort"));
    // The worker has finished and its result has come in.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(view_.text(), QStringLiteral("kort"));
}

}  // namespace
