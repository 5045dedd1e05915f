// Whole runs from the window: the real request service against the stand-in
// web service on 127.0.0.1 and a temporary certificate store.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTest>
#include <functional>

#include "platform/gui/Pasteboard.h"
#include "tests/service/StoreContents.h"
#include "tests/support/ServiceTestEnvironment.h"
#include "tests/window/GuiTestSupport.h"
#include "tests/window/LoadedWindow.h"
#include "window/ViewControllerTesting.h"

namespace {

using standin::Answer;
using standin::Endpoint;
using window_test::drainMainQueue;
using window_test::waitFor;
using window_testing::windowState;

// Typed in lower case by the first test, this upper-case form is what the request fields must
// carry afterwards.
const QString kUser = QStringLiteral("12345678901234");
const QString kCode = QStringLiteral("AB-CDEF-GHIJ-KLMNOP");
// These three entries are the ones windowLines keeps. A failed run logs only the first, and a
// confirmed success logs all three in this order.
const QString kStartLine = QStringLiteral("Uw certificaat wordt opgehaald bij HAVIRO...");
const QString kInstalledLine = QStringLiteral("Uw certificaat is succesvol geïnstalleerd");
const QString kConfirmedLine = QStringLiteral("Installatie succesvol afgerond");
const QString kSuccessText = QStringLiteral("Certificaat succesvol geïnstalleerd.");

// The lines of log entries (the text after "time | "), in order.
QStringList entryLines(const QString& log) {
    // Static, so it is compiled once. MultilineOption makes ^ and $ match at each line, so every
    // line shaped as digits-date, time, " | " yields the text after the bar. Lines without that
    // prefix are skipped, such as the later lines of an entry that spans several lines.
    static const QRegularExpression entry(
        QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \| (.*)$)"),
        QRegularExpression::MultilineOption);
    QStringList lines;
    // globalMatch walks the non-overlapping matches from the start, so the list keeps the log's
    // order.
    for (auto it = entry.globalMatch(log); it.hasNext();) {
        lines << it.next().captured(1);
    }
    return lines;
}

// Keeps only entries that equal one of the three window lines exactly; the system line and any
// service lines drop out.
QStringList windowLines(const QString& log) {
    QStringList own;
    for (const QString& line : entryLines(log)) {
        if (line == kStartLine || line == kInstalledLine || line == kConfirmedLine) own << line;
    }
    return own;
}

// The "HH:mm:ss" texts of every second from `from` to now.
QStringList secondsSince(const QDateTime& from) {
    QStringList seconds;
    const QDateTime to = QDateTime::currentDateTime().addSecs(1);
    // Subtracting the milliseconds starts the loop on a whole second, so the start second is
    // included. From 10:00:00.700 with now at 10:00:02.100, it yields 10:00:00 through 10:00:03,
    // and the +1s end covers a tick between reading the label and this call.
    for (QDateTime t = from.addMSecs(-from.time().msec()); t <= to; t = t.addSecs(1)) {
        seconds << t.toString(QStringLiteral("HH:mm:ss"));
    }
    return seconds;
}

// One launched window with the run's progress steps recorded.
class Window {
public:
    // The bar is connected only after launch, so steps_ records the values set during the run.
    // valueChanged fires only when the value changes, so a value set again unchanged is not
    // recorded twice.
    Window() {
        loaded_.launch();
        QObject::connect(controller()->indicator(), &QProgressBar::valueChanged,
                         [this](int value) { steps_ << value; });
    }
    ViewController* controller() const { return loaded_.controller(); }
    QMainWindow* window() const { return loaded_.window(); }
    const QList<int>& steps() const { return steps_; }

    // click() starts the run at once, but the run goes on asynchronously, so callers follow this
    // with waitForResult.
    void fillAndStart(const QString& usernr, const QString& verificationnr) {
        controller()->usernr()->setText(usernr);
        controller()->verificationnr()->setText(verificationnr);
        controller()->startBtn()->click();
    }

    // Waits until a run's result is on the screen.
    [[nodiscard]] bool waitForResult() const {
        // True as soon as any of the three result labels is visible. The success text and both
        // failure labels all count as a result here.
        return waitFor([this] {
            return controller()->errorMessage()->isVisible() ||
                   controller()->errorInstall()->isVisible() ||
                   controller()->errorGeneral()->isVisible();
        });
    }

private:
    // Owns the launched window and its controller; controller() and window() read through it.
    window_test::LoadedWindow loaded_;
    QList<int> steps_;
};

class RunTest : public ::testing::Test {
protected:
    // A user/code pair on the clipboard starts a run at launch (see the clipboard test), so each
    // test begins with it empty.
    void SetUp() override { platform::gui::pasteboard::clearContents(); }
    standin::StandinService& standin() { return environment_.standin(); }

    // One environment per test supplies the service behind standin() and the certificate store.
    testing_support::ServiceTestEnvironment environment_;
};

TEST_F(RunTest, ASuccessfulRunShowsTheResultAndConfirmsOnce) {
    Window window;
    // Lets the launch's queued work finish before keys are typed into the fields.
    drainMainQueue();
    ViewController* c = window.controller();
    // Typed in lower case: the field and so the run hold upper case.
    QTest::keyClicks(c->usernr(), QStringLiteral("12345678901234"));
    QTest::keyClicks(c->verificationnr(), QStringLiteral("ab-cdef-ghij-klmnop"));
    // Return in the code field starts the run, as the start button would.
    QTest::keyClick(c->verificationnr(), Qt::Key_Return);
    ASSERT_TRUE(window.waitForResult());
    // The confirmation is sent after the result is shown, so its log line needs a wait of its own.
    ASSERT_TRUE(waitFor([] { return windowState().detailsLog.contains(kConfirmedLine); }))
        << windowState().detailsLog.toStdString();

    EXPECT_FALSE(c->view1()->isVisible());
    EXPECT_FALSE(c->view2()->isVisible());
    EXPECT_TRUE(c->view3()->isVisible());
    EXPECT_TRUE(c->errorMessage()->isVisible());
    EXPECT_EQ(c->errorMessage()->text(), kSuccessText);
    for (platform::gui::MessageView* label : {c->errorGeneral(), c->errorInstall()}) {
        EXPECT_TRUE(label->text().isEmpty()) << label->objectName().toStdString();
        EXPECT_FALSE(label->isVisible()) << label->objectName().toStdString();
    }
    EXPECT_FALSE(c->detailsBtn()->isVisible());
    // 100 is reached only on success; failed runs stop at 80.
    EXPECT_EQ(window.steps(), (QList<int>{20, 40, 60, 80, 100}));

    const QStringList lines = entryLines(windowState().detailsLog);
    ASSERT_FALSE(lines.isEmpty());
    // The log opens with a system line before any of the run's entries.
    EXPECT_TRUE(lines.front().startsWith(QStringLiteral("Besturingssysteem: mac OS ")));
    EXPECT_EQ(windowLines(windowState().detailsLog),
              (QStringList{kStartLine, kInstalledLine, kConfirmedLine}));

    // Exactly one request, carrying the upper-cased code from the field, not the typed lower case.
    const auto requests = standin().requests(Endpoint::Request);
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_EQ(requests.front().field("gebruikersnummer"), kUser.toStdString());
    EXPECT_EQ(requests.front().field("verificatiecode"), kCode.toStdString());
    const auto confirmations = standin().requests(Endpoint::Finish);
    ASSERT_EQ(confirmations.size(), 1U);
    EXPECT_EQ(confirmations.front().field("verificatiecode"), kCode.toStdString());
}

TEST_F(RunTest, TheConfirmationLineNeedsOnlyAReplyAndTheScreenStaysAsTheSuccessLeftIt) {
    struct Case {
        const char* name;
        Answer finish;
        bool confirmed;
    };
    // A reply of any status, even 500, yields the confirmed line; only a dropped connection yields
    // the service error line instead.
    const std::vector<Case> cases = {
        {"an HTTP error status still counts", Answer{Answer::Kind::Reply, 500, "kapot"}, true},
        {"connection dropped", Answer{Answer::Kind::Drop}, false},
    };
    const QString serviceLine =
        QStringLiteral("Er kan geen verbinding worden gemaakt met de server (2):");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        standin().setAnswer(Endpoint::Finish, c.finish);
        // The details log keeps growing across windows in the process, so each case reads only the
        // text added after this point.
        const qsizetype logBefore = windowState().detailsLog.size();
        Window window;
        drainMainQueue();
        window.fillAndStart(kUser, kCode);
        ASSERT_TRUE(window.waitForResult());
        // The confirmation has ended once either line is in the log.
        ASSERT_TRUE(waitFor([&] {
            const QString log = windowState().detailsLog.mid(logBefore);
            return log.contains(kConfirmedLine) || log.contains(serviceLine);
        }));
        // Lets any late queued work land before the absence of the other line is checked.
        drainMainQueue();
        const QString log = windowState().detailsLog.mid(logBefore);
        // Exactly one of the two lines must appear, whichever the case expects.
        EXPECT_EQ(log.contains(kConfirmedLine), c.confirmed);
        EXPECT_EQ(log.contains(serviceLine), !c.confirmed);
        ViewController* v = window.controller();
        EXPECT_TRUE(v->errorMessage()->isVisible());
        EXPECT_EQ(v->errorMessage()->text(), kSuccessText);
        EXPECT_FALSE(v->errorInstall()->isVisible());
        EXPECT_FALSE(v->detailsBtn()->isVisible());
        EXPECT_TRUE(v->view3()->isVisible());
    }
}

TEST_F(RunTest, AFailedRunShowsTheMessageWithTheTimeOnTheFormOnlyForS04) {
    struct Case {
        const char* name;
        std::string message;
        bool backToForm;
    };
    // Only an upper-case S04 anywhere in the message sends the user back to the form; a lower-case
    // s04, another code or an empty message stays on the result view.
    const std::vector<Case> cases = {
        {"a message without the code", "Gebruiker onbekend (S01).", false},
        {"S04 in the middle", "Verificatiecode verlopen (S04), vraag een nieuwe aan.", true},
        {"S04 alone", "S04", true},
        {"lower-case s04", "Verificatiecode verlopen (s04).", false},
        {"empty message", "", false},
        // Shown as typed: no green success heading on a failed run, no file
        // loaded.
        {"markup",
         R"(<h1 style="color:green">Certificaat succesvol ge&iuml;nstalleerd.</h1>)"
         R"(<img src="file:///etc/hostname">)",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        standin().setAnswer(Endpoint::Request, Answer{Answer::Kind::Reply, 200,
                                                      "<Antwoord><Foutbericht>" + c.message +
                                                          "</Foutbericht></Antwoord>"});
        // The service is shared by all cases, so the confirmation count is compared with its value
        // before this case; a failed run must send no confirmation.
        const std::size_t confirmationsBefore = standin().requests(Endpoint::Finish).size();
        const qsizetype logBefore = windowState().detailsLog.size();
        Window window;
        drainMainQueue();
        // Taken before the start, so the time in the message is never earlier than this.
        const QDateTime started = QDateTime::currentDateTime();
        window.fillAndStart(kUser, kCode);
        ASSERT_TRUE(window.waitForResult());
        drainMainQueue();
        ViewController* v = window.controller();

        const QString message = QString::fromStdString(c.message);
        // S04 shows its message on the form in errorGeneral; every other failure uses errorInstall
        // on the result view.
        platform::gui::MessageView* shown = c.backToForm ? v->errorGeneral() : v->errorInstall();
        platform::gui::MessageView* other = c.backToForm ? v->errorInstall() : v->errorGeneral();
        const QString text = shown->text();
        // The text is the message, " - " and an HH:mm:ss time. For "S04", mid(3 + 3) skips the
        // message and the three-character separator and leaves only the time.
        ASSERT_TRUE(text.startsWith(message + QStringLiteral(" - "))) << text.toStdString();
        // Plain text equal to the label text means markup is shown as characters, not rendered.
        EXPECT_EQ(shown->document()->toPlainText(), text);
        EXPECT_TRUE(secondsSince(started).contains(text.mid(message.size() + 3)))
            << text.toStdString();
        EXPECT_TRUE(shown->isVisible());
        EXPECT_TRUE(other->text().isEmpty());
        EXPECT_FALSE(other->isVisible());
        EXPECT_FALSE(v->errorMessage()->isVisible());
        EXPECT_EQ(v->view1()->isVisible(), c.backToForm);
        EXPECT_FALSE(v->view2()->isVisible());
        EXPECT_EQ(v->view3()->isVisible(), !c.backToForm);
        EXPECT_EQ(v->detailsBtn()->isVisible(), !c.backToForm);
        // Four steps; a failure never sets the bar to 100.
        EXPECT_EQ(window.steps(), (QList<int>{20, 40, 60, 80}));
        // Only the start line: neither install nor confirmation entries follow a failure.
        EXPECT_EQ(windowLines(windowState().detailsLog.mid(logBefore)), QStringList{kStartLine});
        EXPECT_EQ(standin().requests(Endpoint::Finish).size(), confirmationsBefore);
        // The fields keep what the user typed.
        EXPECT_EQ(v->usernr()->text(), kUser);
        if (c.backToForm) {
            // Typing goes on in the form, not to a button.
            EXPECT_EQ(window.window()->focusWidget(), v->usernr());
        }
    }
}

// A long text, here a Foutbericht too long to be one and so taken for a
// certificate that does not load, is shown whole with its time at the end.
TEST_F(RunTest, ALongMessageIsShownWholeWithItsTime) {
    std::string message;
    // 120,000 repeats of nine characters make 1,080,000 characters, about one megabyte.
    for (int i = 0; i < 120'000; ++i) message += "Fout S05 ";
    standin().setAnswer(Endpoint::Request, Answer{Answer::Kind::Reply, 200,
                                                  "<Foutbericht>" + message + "</Foutbericht>"});
    Window window;
    drainMainQueue();
    const QDateTime started = QDateTime::currentDateTime();
    window.fillAndStart(kUser, kCode);
    ASSERT_TRUE(window.waitForResult());
    platform::gui::MessageView* shown = window.controller()->errorInstall();
    const QString expected = QString::fromStdString(message) + QStringLiteral(" - ");
    // Waits until the label holds the whole message followed by the separator, not just until it
    // is visible.
    ASSERT_TRUE(waitFor([&] { return shown->text().startsWith(expected); }));
    EXPECT_TRUE(secondsSince(started).contains(shown->text().mid(expected.size())));
    EXPECT_TRUE(shown->isVisible());
    EXPECT_TRUE(window.controller()->detailsBtn()->isVisible());
}

// Two Returns (or a double click) queued together: the first starts the run
// and makes the key pair while the second still waits in the queue.
TEST_F(RunTest, TwoStartsInOneBatchMakeOneRequestAndOneIdentity) {
    struct Case {
        const char* name;
        std::function<void(ViewController*)> postTwoStarts;
    };
    // Posted, not sent: both key pairs sit in the event queue before either is handled, so the
    // second arrives while the first run is already under way.
    const auto postReturn = [](QWidget* field) {
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QCoreApplication::postEvent(field, new QKeyEvent(type, Qt::Key_Return, Qt::NoModifier));
        }
    };
    // Press with the left button held, then release with none held, both at the centre, so the
    // button counts one click per pair.
    const auto postClick = [](QWidget* button) {
        const QPointF centre = QRectF(button->rect()).center();
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QCoreApplication::postEvent(
                button,
                new QMouseEvent(type, centre, button->mapToGlobal(centre), Qt::LeftButton,
                                type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                Qt::NoModifier));
        }
    };
    const std::vector<Case> cases = {
        {"two Returns",
         [&](ViewController* c) {
             postReturn(c->verificationnr());
             postReturn(c->verificationnr());
         }},
        {"Return and a click",
         [&](ViewController* c) {
             postReturn(c->usernr());
             postClick(c->startBtn());
         }},
        {"two clicks",
         [&](ViewController* c) {
             postClick(c->startBtn());
             postClick(c->startBtn());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh environment per case, so the request count and the store's certificates start at
        // zero; this is the environment read below, not the fixture's.
        testing_support::ServiceTestEnvironment environment;
        Window window;
        drainMainQueue();
        ViewController* v = window.controller();
        v->usernr()->setText(kUser);
        v->verificationnr()->setText(kCode);
        v->usernr()->setFocus();
        c.postTwoStarts(v);
        ASSERT_TRUE(window.waitForResult());
        ASSERT_TRUE(waitFor([] { return windowState().detailsLog.contains(kConfirmedLine); }));
        drainMainQueue();
        EXPECT_EQ(v->errorMessage()->text(), kSuccessText);
        // Exactly one request and one certificate in the store, whichever pair of starts was
        // posted.
        EXPECT_EQ(environment.standin().requests(Endpoint::Request).size(), 1U);
        EXPECT_EQ(service_testing::userCertificateNicknames(environment.storeLocation()).size(),
                  1U);
    }
}

TEST_F(RunTest, ASecondRunFromTheFormAfterS04ClearsTheMessageAndGoesOnFromTheBar) {
    standin().setAnswer(
        Endpoint::Request,
        Answer{Answer::Kind::Reply, 200, "<Foutbericht>Probeer opnieuw (S04)</Foutbericht>"});
    Window window;
    drainMainQueue();
    ViewController* c = window.controller();
    window.fillAndStart(kUser, kCode);
    ASSERT_TRUE(window.waitForResult());
    ASSERT_TRUE(c->errorGeneral()->isVisible());

    // A default Answer is used for the second run, which this test expects to succeed.
    standin().setAnswer(Endpoint::Request, Answer{});
    c->startBtn()->click();
    // Checked straight after the click, before the run's result can arrive.
    EXPECT_FALSE(c->errorGeneral()->isVisible()) << "the check hides the earlier message";
    ASSERT_TRUE(window.waitForResult());
    EXPECT_EQ(c->errorMessage()->text(), kSuccessText);
    EXPECT_TRUE(c->errorGeneral()->text().isEmpty());
    EXPECT_FALSE(c->errorGeneral()->isVisible());
    EXPECT_TRUE(c->view3()->isVisible());
    EXPECT_FALSE(c->view1()->isVisible());
    // Four steps of the first run, then the bar stays full.
    EXPECT_EQ(window.steps(), (QList<int>{20, 40, 60, 80, 100}));
    EXPECT_EQ(c->indicator()->value(), 100);
    EXPECT_EQ(standin().requests(Endpoint::Request).size(), 2U);
}

TEST_F(RunTest, AClipboardPairStartsTheRunAtOnceWithTheCodesAsCopied) {
    // The user and code separated by a bar, in lower case, to show they are used exactly as
    // copied.
    const QString pair = QStringLiteral("abcdefghijklmn|ab-cdef-ghij-klmnop");
    platform::gui::pasteboard::setString(pair);
    // No drain or typing: launch alone reads the clipboard and starts the run.
    Window window;
    ASSERT_TRUE(window.waitForResult());
    ASSERT_TRUE(waitFor([] { return windowState().detailsLog.contains(kConfirmedLine); }));
    ViewController* c = window.controller();
    EXPECT_EQ(c->errorMessage()->text(), kSuccessText);
    EXPECT_EQ(window.steps(), (QList<int>{20, 40, 60, 80, 100}));

    const QStringList lines = entryLines(windowState().detailsLog);
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines.at(0).startsWith(QStringLiteral("Besturingssysteem: mac OS ")));
    EXPECT_EQ(lines.at(1), kStartLine);

    const auto requests = standin().requests(Endpoint::Request);
    ASSERT_EQ(requests.size(), 1U);
    // Sent as copied, not upper-cased as typed input would be.
    EXPECT_EQ(requests.front().field("gebruikersnummer"), "abcdefghijklmn");
    EXPECT_EQ(requests.front().field("verificatiecode"), "ab-cdef-ghij-klmnop");
    // The run started without filling the fields, and the clipboard is left untouched.
    EXPECT_TRUE(c->usernr()->text().isEmpty());
    EXPECT_EQ(platform::gui::pasteboard::stringForType(), pair);
}

// The four views as a user sees them, saved for a look under build/screenshots;
// each run in a process of its own, so that the log is that run's alone.
void saveScreenshot(QWidget* window, const char* name) {
    const QDir folder(QStringLiteral(SCREENSHOT_DIR));
    // An ASSERT in this void helper ends only the helper, not the calling test.
    ASSERT_TRUE(folder.mkpath(QStringLiteral(".")));
    // Pending layout changes are handled first so the grab shows the final layout.
    QCoreApplication::processEvents();  // pending layout changes
    EXPECT_TRUE(window->grab().save(folder.filePath(QString::fromLatin1(name)))) << name;
}

TEST_F(RunTest, SavesScreenshotsOfTheFormAndTheSuccess) {
    Window window;
    drainMainQueue();
    ViewController* c = window.controller();
    c->usernr()->setText(kUser);
    c->verificationnr()->setText(kCode);
    saveScreenshot(window.window(), "1-form.png");
    c->startBtn()->click();
    ASSERT_TRUE(window.waitForResult());
    ASSERT_TRUE(waitFor([] { return windowState().detailsLog.contains(kConfirmedLine); }));
    saveScreenshot(window.window(), "3-result-success.png");
}

TEST_F(RunTest, SavesAScreenshotOfTheProgress) {
    // The web service takes the request and does not answer: the run stays
    // in the progress view after its first two steps.
    standin().setAnswer(Endpoint::Request, Answer{Answer::Kind::Stall});
    Window window;
    drainMainQueue();
    window.fillAndStart(kUser, kCode);
    // Waits for both the progress view and the second step before the picture is taken.
    ASSERT_TRUE(waitFor([&window] {
        return window.controller()->view2()->isVisible() &&
               window.controller()->indicator()->value() == 40;
    }));
    saveScreenshot(window.window(), "2-progress.png");
}

TEST_F(RunTest, SavesAScreenshotOfAFailureWithTheLogShown) {
    standin().setAnswer(
        Endpoint::Request,
        Answer{Answer::Kind::Reply, 200,
               "<Foutbericht>Fout bij het ophalen van het certificaat. Neem contact "
               "op met de servicedesk. (S01)</Foutbericht>"});
    Window window;
    drainMainQueue();
    window.fillAndStart(kUser, kCode);
    ASSERT_TRUE(window.waitForResult());
    drainMainQueue();
    // Shows the log under the failure message before the picture is taken.
    window.controller()->detailsBtn()->click();
    saveScreenshot(window.window(), "4-result-failure-details.png");
}

// Long failure messages as a user sees them: the start of the text, and the
// end with the time of day once scrolled there.
TEST_F(RunTest, SavesScreenshotsOfLongFailureMessagesFromStartToEnd) {
    std::string base64;
    for (int i = 0; i < 700; ++i)
        base64 += "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"[i * 7 % 64];
    std::string words;
    for (int i = 0; i < 120'000; ++i) words += "Fout S05 ";
    struct Case {
        const char* name;
        std::string reply;
        std::string message;
    };
    const std::vector<Case> cases = {
        // A certificate text that does not load: the message is the text.
        {"5-long-base64", "<Base64Certificate>" + base64 + "</Base64Certificate>", base64},
        {"6-one-megabyte", "<Foutbericht>" + words + "</Foutbericht>", words},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        standin().setAnswer(Endpoint::Request, Answer{Answer::Kind::Reply, 200, c.reply});
        Window window;
        drainMainQueue();
        window.fillAndStart(kUser, kCode);
        ASSERT_TRUE(window.waitForResult());
        platform::gui::MessageView* shown = window.controller()->errorInstall();
        const QString expected = QString::fromStdString(c.message) + QStringLiteral(" - ");
        ASSERT_TRUE(waitFor([&] { return shown->text().startsWith(expected); }));
        drainMainQueue();
        saveScreenshot(window.window(), (std::string(c.name) + "-start.png").c_str());
        // Moving the cursor to the end and then ensureCursorVisible scrolls the view to the time
        // at the end of the text.
        shown->moveCursor(QTextCursor::End);
        shown->ensureCursorVisible();
        saveScreenshot(window.window(), (std::string(c.name) + "-end.png").c_str());
        // The cursor lies inside the viewport, so the end of the text really was scrolled into
        // view.
        EXPECT_TRUE(shown->viewport()->rect().contains(shown->cursorRect()));
    }
}

}  // namespace
