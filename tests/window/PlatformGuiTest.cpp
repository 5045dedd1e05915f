// The Qt side of the platform layer, each piece against the real widgets and
// event loop on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QLocale>
#include <QMainWindow>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimeZone>
#include <QTimer>
#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/core/MainQueue.h"
#include "platform/core/ProcessEnding.h"
#include "platform/gui/Alert.h"
#include "platform/gui/Appearance.h"
#include "platform/gui/DateFormatter.h"
#include "platform/gui/ExitProcess.h"
#include "platform/gui/OperatingSystemVersion.h"
#include "platform/gui/Pasteboard.h"
#include "platform/gui/TargetAction.h"
#include "platform/gui/WindowDelegate.h"
#include "tests/window/GuiTestSupport.h"

namespace {

using namespace std::chrono_literals;
using window_test::waitFor;

// --- Main queue -------------------------------------------------------------

TEST(QtMainQueue, RunsTasksFromEveryThreadOnTheGuiThreadInTheOrderEachQueuedThem) {
    constexpr int kThreads = 4;
    constexpr int kTasksEach = 200;
    std::vector<std::vector<int>> seen(kThreads);
    std::atomic<bool> offGuiThread{false};
    std::vector<std::thread> threads;
    // Each thread queues its own 200 tasks. Tasks from different threads may interleave, so only
    // the order within one thread is checked.
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &seen, &offGuiThread] {
            for (int i = 0; i < kTasksEach; ++i) {
                platform::dispatchAsyncMain([t, i, &seen, &offGuiThread] {
                    // offGuiThread is atomic because a task run on the wrong thread would write it
                    // from that thread.
                    if (QThread::currentThread() != qApp->thread()) {
                        offGuiThread = true;
                    }
                    seen[t].push_back(i);
                });
            }
        });
    }
    // Joining first means all 800 tasks are queued before the wait begins.
    for (auto& thread : threads) {
        thread.join();
    }
    // Queued tasks run only when the GUI thread's event loop reaches them, so the condition is
    // polled through waitFor instead of being checked once.
    ASSERT_TRUE(waitFor([&] {
        for (const auto& s : seen) {
            if (s.size() < kTasksEach) return false;
        }
        return true;
    })) << "not every queued task ran";
    EXPECT_FALSE(offGuiThread);
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kTasksEach; ++i) {
            // ASSERT stops at the first mismatch. For example, seen[2] = {0, 2, 1, …} fails once
            // at i = 1 instead of reporting the rest of that thread.
            ASSERT_EQ(seen[t][i], i) << "thread " << t << " out of order";
        }
    }
}

TEST(QtMainQueue, KeepsRunningTasksWhileAModalDialogIsOpen) {
    QDialog dialog;
    std::vector<int> order;
    // A task queued from another thread while the dialog's own loop runs
    // must run there, after the one queued before it, and can end the dialog.
    QTimer::singleShot(0, [&] {
        // The zero timer fires only once dialog.exec() runs its loop. The thread is joined at
        // once, so both tasks are queued before the GUI thread returns to events.
        std::thread([&] {
            platform::dispatchAsyncMain([&] { order.push_back(1); });
            platform::dispatchAsyncMain([&] {
                order.push_back(2);
                // accept() ends exec() with Accepted, proving a queued task can close the dialog
                // from within its loop.
                dialog.accept();
            });
        }).join();
    });
    QTimer::singleShot(10s, &dialog, &QDialog::reject);  // only when the tasks never run
    // Rejected here means the tasks never ran and the fallback timer ended the dialog.
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

// --- Pasteboard -------------------------------------------------------------

TEST(Pasteboard, TellsNoTextFromTheEmptyText) {
    struct Case {
        const char* name;
        std::function<void()> put;
        std::optional<QString> expected;
    };
    const std::vector<Case> cases = {
        {"cleared", [] { QApplication::clipboard()->clear(); }, std::nullopt},
        {"only an image",
         [] {
             // QClipboard::setMimeData takes ownership of the data, which is why it is created
             // with new and never deleted.
             auto* data = new QMimeData;
             QImage image(2, 2, QImage::Format_RGB32);
             image.fill(Qt::red);
             data->setImageData(image);
             QApplication::clipboard()->setMimeData(data);
         },
         std::nullopt},
        {"empty text", [] { QApplication::clipboard()->setText(QString()); }, QString()},
        {"text", [] { QApplication::clipboard()->setText(QStringLiteral("a|b\n")); },
         QStringLiteral("a|b\n")},
    };
    // The cases share the one system clipboard in order, and each put replaces what the previous
    // case left.
    for (const Case& c : cases) {
        c.put();
        const std::optional<QString> read = platform::gui::pasteboard::stringForType();
        // Presence is compared first so that an empty string and no text are told apart. Only when
        // both are present are the strings compared.
        EXPECT_EQ(read.has_value(), c.expected.has_value()) << c.name;
        if (read && c.expected) {
            EXPECT_EQ(*read, *c.expected) << c.name;
        }
    }
}

TEST(Pasteboard, WritesPlainTextAndClears) {
    // The text mixes CRLF and LF and holds non-ASCII letters. It must come back byte for byte,
    // with no line-break conversion.
    const QString text = QStringLiteral("regel één\r\nregel twee\n");
    platform::gui::pasteboard::setString(text);
    EXPECT_EQ(QApplication::clipboard()->text(), text);
    EXPECT_EQ(platform::gui::pasteboard::stringForType(), text);
    platform::gui::pasteboard::clearContents();
    // After clearing, the result is no text at all, not an empty string.
    EXPECT_EQ(platform::gui::pasteboard::stringForType(), std::nullopt);
}

// --- Alert ------------------------------------------------------------------

// The question as the window asks it: "Nee" first, "Ja" focused.
int askQuestion(const std::function<void(QWidget*)>& answer) {
    platform::gui::Alert alert;
    alert.setMessageText(QStringLiteral("Sluiten"));
    alert.setInformativeText(QStringLiteral("Weet u zeker?"));
    // Buttons answer codes in the order they are added: "Nee" gives 1000, "Ja" 1001.
    alert.addButtonWithTitle(QStringLiteral("Nee"));
    alert.addButtonWithTitle(QStringLiteral("Ja"));
    // Only the accessibility focus moves to "Ja"; the keyboard focus stays on "Nee", as the second
    // Alert test checks.
    alert.setAccessibilityFocused(alert.buttons().at(1));
    // runModal blocks in its own loop, so a 5 ms timer polls from inside it for the visible box.
    // It stops before answering, so the answer runs once.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (QWidget* box = QApplication::activeModalWidget(); box != nullptr && box->isVisible()) {
            poll.stop();
            answer(box);
        }
    });
    poll.start(5);
    return alert.runModal();
}

// Returns nullptr when no button has that title. The callers dereference the result directly, so a
// missing title crashes the case.
QPushButton* buttonTitled(QWidget* box, const QString& title) {
    for (auto* button : box->findChildren<QPushButton*>()) {
        if (button->text() == title) return button;
    }
    return nullptr;
}

TEST(Alert, AnswersThePressedButtonsCodeAndTheSafeFirstButtonByKeyboard) {
    struct Case {
        const char* name;
        std::function<void(QWidget*)> answer;
        int expected;
    };
    // Every key that needs no focus change lands on "Nee", which holds the keyboard focus, so each
    // answers 1000. Only an explicit click or moving focus reaches 1001.
    const std::vector<Case> cases = {
        {"click Nee", [](QWidget* box) { buttonTitled(box, QStringLiteral("Nee"))->click(); },
         1000},
        {"click Ja", [](QWidget* box) { buttonTitled(box, QStringLiteral("Ja"))->click(); }, 1001},
        // "Ja" holds the accessibility focus only; no key answers it.
        {"Return", [](QWidget* box) { QTest::keyClick(box->focusWidget(), Qt::Key_Return); }, 1000},
        {"Enter", [](QWidget* box) { QTest::keyClick(box->focusWidget(), Qt::Key_Enter); }, 1000},
        {"Escape", [](QWidget* box) { QTest::keyClick(box->focusWidget(), Qt::Key_Escape); }, 1000},
        {"Space", [](QWidget* box) { QTest::keyClick(box->focusWidget(), Qt::Key_Space); }, 1000},
        {"Tab to Ja, then Space",
         [](QWidget* box) {
             // Tab moves the keyboard focus from "Nee" to "Ja", so the Space that follows presses
             // "Ja".
             QTest::keyClick(box->focusWidget(), Qt::Key_Tab);
             QTest::keyClick(box->focusWidget(), Qt::Key_Space);
         },
         1001},
        {"closed from its title bar", [](QWidget* box) { box->close(); }, 1000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(askQuestion(c.answer), c.expected) << c.name;
    }
}

TEST(Alert, ShowsItsTextsAndButtonsInOrderWithTheAccessibilityFocusOnTheChosenButton) {
    // The recorder's focused() lists the titles that received accessibility focus while it exists.
    const window_test::AccessibilityFocusRecorder accessibility;
    QString focused;
    QStringList titlesLeftToRight;
    QString texts;
    askQuestion([&](QWidget* box) {
        focused = qobject_cast<QPushButton*>(box->focusWidget())->text();
        auto buttons = box->findChildren<QPushButton*>();
        // findChildren does not return buttons in screen order, so they are sorted by x to read
        // the titles left to right.
        std::sort(buttons.begin(), buttons.end(),
                  [](QPushButton* a, QPushButton* b) { return a->x() < b->x(); });
        for (auto* button : buttons) titlesLeftToRight << button->text();
        auto* message = qobject_cast<QMessageBox*>(box);
        texts = message->text() + QLatin1Char('/') + message->informativeText();
        // Clicking a button ends the modal loop; without it, askQuestion would never return.
        buttonTitled(box, QStringLiteral("Nee"))->click();
    });
    EXPECT_EQ(focused, QStringLiteral("Nee")) << "the keyboard focus";
    EXPECT_EQ(accessibility.focused(), QStringList{QStringLiteral("Ja")});
    EXPECT_EQ(titlesLeftToRight, (QStringList{QStringLiteral("Nee"), QStringLiteral("Ja")}));
    EXPECT_EQ(texts, QStringLiteral("Sluiten/Weet u zeker?"));
}

// --- Target and action ------------------------------------------------------

class ActionTarget : public QObject {
    Q_OBJECT
public:
    QList<QObject*> senders;
    int plainCalls = 0;
public slots:
    // A slot taking a QObject* receives the field that sent the action; plain() takes no argument.
    void withSender(QObject* sender) { senders << sender; }
    void plain() { ++plainCalls; }
};

TEST(TargetAction, TheReturnKeyCallsTheTargetsSlotWithOrWithoutTheSender) {
    QLineEdit first;
    QLineEdit second;
    QLineEdit third;
    ActionTarget target;
    ASSERT_TRUE(platform::gui::setTargetAction(&first, &target, "withSender"));
    ASSERT_TRUE(platform::gui::setTargetAction(&second, &target, "plain"));
    // There is no slot by this name, so setTargetAction reports false and leaves the third field
    // unconnected.
    EXPECT_FALSE(platform::gui::setTargetAction(&third, &target, "missing"));
    // Return is pressed in all three fields. The unconnected third field must neither count nor
    // reach either slot.
    for (QLineEdit* field : {&first, &second, &third}) {
        QTest::keyClick(field, Qt::Key_Return);
    }
    EXPECT_EQ(target.senders, QList<QObject*>{&first});
    EXPECT_EQ(target.plainCalls, 1);
}

// --- Window delegate --------------------------------------------------------

struct ScriptedDelegate : platform::gui::WindowDelegate {
    // answer scripts what windowShouldClose returns, and asked records every window it was
    // consulted about.
    bool answer = false;
    QList<QWidget*> asked;
    bool windowShouldClose(QWidget* window) override {
        asked << window;
        return answer;
    }
};

TEST(WindowDelegate, IsAskedBeforeTheWindowClosesAndCanKeepItOpen) {
    QMainWindow window;
    window.show();
    ScriptedDelegate delegate;
    platform::gui::setWindowDelegate(&window, &delegate);

    // With false, close() is refused and the window stays visible after being asked once.
    delegate.answer = false;
    window.close();
    EXPECT_TRUE(window.isVisible());
    ASSERT_EQ(delegate.asked.size(), 1);
    EXPECT_EQ(delegate.asked.front(), &window);

    // With true, the same close() succeeds, and the delegate has now been asked twice.
    delegate.answer = true;
    window.close();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(delegate.asked.size(), 2);
}

TEST(WindowDelegate, ALaterDelegateReplacesTheFirstAndNoneLetsTheWindowClose) {
    QMainWindow window;
    window.show();
    ScriptedDelegate first;
    ScriptedDelegate second;
    platform::gui::setWindowDelegate(&window, &first);
    // Setting a second delegate replaces the first rather than adding to it, so only `second` is
    // consulted.
    platform::gui::setWindowDelegate(&window, &second);
    window.close();
    EXPECT_TRUE(first.asked.isEmpty());
    EXPECT_EQ(second.asked.size(), 1);
    EXPECT_TRUE(window.isVisible());

    // With no delegate set, close() proceeds without asking anyone, so second.asked stays at 1.
    platform::gui::setWindowDelegate(&window, nullptr);
    window.close();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(second.asked.size(), 1);
}

// --- Ending the process -----------------------------------------------------

TEST(ExitProcess, TheTestHandlerReceivesTheStatusInsteadOfAnEnd) {
    window_test::ExitRecorder recorder;
    // Both calls return while the recorder exists, so the second one runs and both statuses are
    // kept in order.
    platform::gui::exitProcess(0);
    platform::gui::exitProcess(7);
    EXPECT_EQ(recorder.statuses(), (std::vector<int>{0, 7}));
}

// In a child process: the ending mark stays set for the rest of a process.
// Called from inside a modal question, exitProcess returns, and the question's
// loop and the application's loop both end, the latter with the status; the
// process then carries on to end normally, marked as ending.
TEST(ExitProcessDeathTest, MarksTheEndAndLeavesEveryEventLoopWithTheStatus) {
    // The threadsafe style re-runs the test binary for the child, so the child starts with no
    // ending mark.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto endFromAQuestion = [] {
        // The mark is never set at the child's start. Exit code 101 would show that it was, which
        // ExitedWithCode(3) would reject.
        if (platform::processIsEnding()) std::_Exit(101);
        // The outer timer runs once QApplication::exec starts its loop. It opens a modal question
        // whose nested loop then runs the inner timer that calls exitProcess(3).
        QTimer::singleShot(0, [] {
            QMessageBox question;
            QTimer::singleShot(0, [] { platform::gui::exitProcess(3); });
            question.exec();
        });
        // Here exec is expected to return 3. _Exit passes that on only if the mark is set, and
        // gives 100 otherwise.
        const int status = QApplication::exec();
        // Without the application's teardown, which the test process makes.
        std::_Exit(platform::processIsEnding() ? status : 100);
    };
    // The empty pattern accepts any stderr, so only the exit code 3 decides.
    EXPECT_EXIT(endFromAQuestion(), ::testing::ExitedWithCode(3), "");
}

// --- Dates ------------------------------------------------------------------

TEST(DateFormatter, FormatsBothPatternsWithPaddedFieldsOnA24HourClock) {
    struct Case {
        QDateTime date;
        const char* dateTime;
        const char* time;
    };
    // The cases cover single-digit fields padded to two digits, and 23:59:59 and 00:00:00 to show
    // a 24-hour clock.
    const std::vector<Case> cases = {
        {QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9)), "2024-03-05 07:08:09", "07:08:09"},
        {QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59)), "1999-12-31 23:59:59", "23:59:59"},
        {QDateTime(QDate(2025, 1, 1), QTime(0, 0, 0)), "2025-01-01 00:00:00", "00:00:00"},
        {QDateTime(QDate(2025, 6, 15), QTime(12, 30, 0)), "2025-06-15 12:30:00", "12:30:00"},
    };
    // A locale with its own digits and a 12-hour clock must change nothing.
    const QLocale previous;
    // The formatters are created after the default locale changes, so they would pick it up if
    // they used it.
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    platform::gui::DateFormatter long_;
    long_.setDateFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    platform::gui::DateFormatter short_;
    short_.setDateFormat(QStringLiteral("HH:mm:ss"));
    for (const Case& c : cases) {
        EXPECT_EQ(long_.stringFromDate(c.date).toStdString(), c.dateTime);
        EXPECT_EQ(short_.stringFromDate(c.date).toStdString(), c.time);
    }
    // EXPECT_EQ never returns early, so the default locale is restored even when a case fails.
    QLocale::setDefault(previous);
}

TEST(DateFormatter, UsesTheDatesOwnTimeZoneSoLocalTimeForTheCurrentDate) {
    // At 22:15 UTC on 1 July, Amsterdam is on UTC+2, which makes it 00:15 on 2 July. The formatter
    // must keep that zone and not convert back.
    const QDateTime utc(QDate(2024, 7, 1), QTime(22, 15, 0), QTimeZone::utc());
    const QDateTime amsterdam = utc.toTimeZone(QTimeZone("Europe/Amsterdam"));
    platform::gui::DateFormatter formatter;
    formatter.setDateFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    EXPECT_EQ(formatter.stringFromDate(amsterdam), QStringLiteral("2024-07-02 00:15:00"));
}

// --- Operating-system version -----------------------------------------------

TEST(OperatingSystemVersion, NamesTheDistributionAndTheKernel) {
    struct Case {
        const char* name;
        const char* osRelease;
        const char* kernel;
        const char* expected;
    };
    // PRETTY_NAME wins over NAME, and NAME is the fallback. Keys must match whole, and an empty
    // file falls back to "Linux". An empty kernel release drops the ", kernel" part.
    const std::vector<Case> cases = {
        {"double quotes",
         "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n",
         "6.1.0-18-amd64", "Debian GNU/Linux 12 (bookworm), kernel 6.1.0-18-amd64"},
        {"single quotes and blanks around", "  PRETTY_NAME='Fedora Linux 40'  \n", "6.8.5",
         "Fedora Linux 40, kernel 6.8.5"},
        {"unquoted", "PRETTY_NAME=Arch\n", "6.9.1-arch1", "Arch, kernel 6.9.1-arch1"},
        {"escapes in double quotes", "PRETTY_NAME=\"My \\\"Own\\\" OS \\\\ 1\"\n", "5.15",
         "My \"Own\" OS \\ 1, kernel 5.15"},
        {"only NAME", "# comment\nNAME=\"Alpine Linux\"\nID=alpine\n", "6.6.1",
         "Alpine Linux, kernel 6.6.1"},
        {"a key that only ends in the name", "X_PRETTY_NAME=wrong\nNAME=Right\n", "1",
         "Right, kernel 1"},
        {"no file", "", "6.1.0", "Linux, kernel 6.1.0"},
        {"no kernel release", "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n", "",
         "Debian GNU/Linux 12 (bookworm)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::gui::operatingSystemVersionText(QString::fromUtf8(c.osRelease),
                                                            QString::fromUtf8(c.kernel))
                      .toStdString(),
                  c.expected)
            << c.name;
    }
}

TEST(OperatingSystemVersion, ReadsThisMachine) {
    const QString text = platform::gui::operatingSystemVersionString();
    // On a real machine a kernel release is always found, and a name precedes it, so the text
    // cannot start with a comma.
    EXPECT_TRUE(text.contains(QStringLiteral(", kernel "))) << text.toStdString();
    EXPECT_FALSE(text.startsWith(QLatin1Char(','))) << text.toStdString();
}

// --- Look -------------------------------------------------------------------

TEST(Appearance, ATitleColourChangesOnlyTheTextColour) {
    // An empty title is included to show that setting the colour adds no text of its own.
    for (const QString& title : {QStringLiteral("Toon details"), QString()}) {
        QPushButton button(title);
        QFont font = button.font();
        font.setItalic(true);
        button.setFont(font);
        platform::gui::setTitleColor(&button, QColor(0, 0, 0));
        EXPECT_EQ(button.text(), title);
        EXPECT_TRUE(button.font().italic());
        // Both the active and the inactive palette groups are checked, so the colour holds when
        // the window loses focus.
        EXPECT_EQ(button.palette().color(QPalette::Active, QPalette::ButtonText), QColor(0, 0, 0));
        EXPECT_EQ(button.palette().color(QPalette::Inactive, QPalette::ButtonText),
                  QColor(0, 0, 0));
    }
}

TEST(Appearance, AFieldsBorderIsDrawnInTheGivenColourAndWidth) {
    QLineEdit field;
    field.resize(200, 30);
    platform::gui::setBorder(&field, QColor(128, 128, 128), 1);
    platform::gui::setInsertionPointColor(&field, QColor(0, 0, 0));
    const QImage image = field.grab().toImage();
    const QColor grey(128, 128, 128);
    // These are the midpoints of the four edges of a 200×30 field: x 0 and 199, y 0 and 29.
    for (const QPoint& edge : {QPoint(0, 15), QPoint(199, 15), QPoint(100, 0), QPoint(100, 29)}) {
        EXPECT_EQ(image.pixelColor(edge), grey) << edge.x() << "," << edge.y();
    }
    // One pixel wide: just inside is the field's own background.
    EXPECT_NE(image.pixelColor(1, 15), grey);
    // The caret's colour is the text colour and survives the style sheet.
    EXPECT_EQ(field.palette().color(QPalette::Active, QPalette::Text), QColor(0, 0, 0));
}

// The border replaces the style's focus frame: a focused field must still
// look focused, and its text must not touch the border.
TEST(Appearance, AFocusedFieldsBorderTakesTheHighlightColourAndTheTextKeepsClearOfIt) {
    QWidget window;
    auto* focused = new QLineEdit(&window);
    auto* other = new QLineEdit(&window);
    const QColor grey(128, 128, 128);
    for (QLineEdit* field : {focused, other}) {
        field->resize(200, 30);
        platform::gui::setBorder(field, grey, 1);
        field->setText(QStringLiteral("WWWW"));
    }
    // The second field is moved 40 pixels down so the two 30-pixel-high fields do not overlap.
    other->move(0, 40);
    window.show();
    // The window is activated explicitly so setFocus gives real keyboard focus.
    QApplication::setActiveWindow(&window);
    focused->setFocus();
    ASSERT_TRUE(focused->hasFocus());
    const QImage focusedImage = focused->grab().toImage();
    const QImage otherImage = other->grab().toImage();
    EXPECT_EQ(otherImage.pixelColor(0, 15), grey);
    // Only the focused field's border switches to the palette's Highlight colour; the unfocused
    // one keeps grey.
    EXPECT_EQ(focusedImage.pixelColor(0, 15), focused->palette().color(QPalette::Highlight));
    // This guards against a Highlight colour that happens to be grey, which would let the previous
    // check pass by itself.
    EXPECT_NE(focusedImage.pixelColor(0, 15), grey);
    // The columns just inside the border hold no text.
    for (const QImage& image : {focusedImage, otherImage}) {
        // Columns 1–3, rows 1–28 must all match the pixel at (1, 1), the background just inside
        // the border. Any glyph of "WWWW" drawn there would differ.
        for (int x = 1; x <= 3; ++x) {
            for (int y = 1; y < 29; ++y) {
                // ASSERT ends the test at the first such pixel instead of reporting every pixel of
                // one glyph.
                ASSERT_EQ(image.pixelColor(x, y), image.pixelColor(1, 1)) << x << "," << y;
            }
        }
    }
}

}  // namespace

#include "PlatformGuiTest.moc"
