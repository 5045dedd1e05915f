// ApplicationMain against a small interface file and fake classes: the order
// of the life-cycle events, the outlets, actions and text-field delegates as
// the file connects them, and start-up stopping on a broken file.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/application/ApplicationDelegate.h"
#include "platform/application/ApplicationMain.h"
#include "platform/application/ClassRegistry.h"
#include "platform/core/MainQueue.h"
#include "tests/support/TempDir.h"

namespace {

// The interface file each run loads unless a test passes another path; APP_TEST_FIXTURES must
// expand to a string literal, since it is pasted in front of the file name.
const QString kFixture = QStringLiteral(APP_TEST_FIXTURES "/Launch.ui");

// The shared log the fakes append to, in the order they are called. Only the actions test clears
// it, and it does so from inside its script, so its comparison covers only what follows that
// point.
std::vector<std::string> events;
void record(const std::string& event) {
    events.push_back(event);
}

class FakeController;
// What the test does once the event loop runs; ends by closing the window or
// quitting.
std::function<void(FakeController&)> script;
// What FakeDelegate answers when asked whether closing the last window ends the application. The
// parameterised test sets it per run; testing::Bool() runs false and then true, so true stays in
// place for the tests that end by closing the window.
bool delegateAnswer = true;

// Stands in for the controller the interface file names. The setters are Q_INVOKABLE so they can
// be called by name through the meta-object system; the broken-file rows show outlet 'statusLabel'
// is paired with setStatusLabel.
class FakeController : public QObject {
    Q_OBJECT
public:
    // Only this setter records an event, so the order test sees the view arrive without depending
    // on the order in which the outlets are set.
    Q_INVOKABLE void setView(QWidget* view) {
        view_ = view;
        record("setView");
    }
    Q_INVOKABLE void setNameField(QLineEdit* field) { nameField = field; }
    Q_INVOKABLE void setStatusLabel(QLabel* label) { statusLabel = label; }
    Q_INVOKABLE void setGoBtn(QPushButton* button) { goBtn = button; }

    // Valid only once setView has run; qobject_cast yields null when the top level is not a
    // QMainWindow.
    QMainWindow* window() const { return qobject_cast<QMainWindow*>(view_->window()); }

    QLineEdit* nameField = nullptr;
    QLabel* statusLabel = nullptr;
    QPushButton* goBtn = nullptr;

public slots:
    // Logs a different event when any outlet is unset or carries the wrong object name, so the
    // exact-order comparison fails if awakeFromNib comes before the outlets are connected.
    void awakeFromNib() {
        const bool connected =
            nameField && statusLabel && goBtn && view_ && nameField->objectName() == "nameField" &&
            statusLabel->objectName() == "statusLabel" && goBtn->objectName() == "goBtn";
        record(connected ? "awakeFromNib" : "awakeFromNib before the outlets");
    }
    void viewDidLoad() { record("viewDidLoad"); }
    // The window must already be visible here. The 20-second timer is parented to this controller,
    // and its exit status 99 fails the EXPECT_EQ on status 0.
    void viewDidAppear() {
        record(window()->isVisible() ? "viewDidAppear" : "viewDidAppear before the window shows");
        // No test may hang: a script that never ends the loop fails here.
        QTimer::singleShot(20000, this, [] {
            record("timed out");
            QApplication::exit(99);
        });
        // A zero-delay timer runs the script from the event loop after this handler returns, not
        // inside the delivery of viewDidAppear.
        QTimer::singleShot(0, this, [this] { script(*this); });
    }
    // Action target shared by the button and the menu action; the sender's object name tells them
    // apart in the log.
    void Go(QObject* sender) { record("Go from " + sender->objectName().toStdString()); }
    // Text-field delegate callback; "?" marks a sender that is not a QLineEdit.
    void controlTextDidChange(QObject* fieldEditor) {
        auto* field = qobject_cast<QLineEdit*>(fieldEditor);
        record("controlTextDidChange " + fieldEditor->objectName().toStdString() + " " +
               (field ? field->text().toStdString() : "?"));
    }

private:
    QWidget* view_ = nullptr;
};

// The application delegate the interface file names. It logs launch and termination and takes its
// quit answer from delegateAnswer.
class FakeDelegate : public platform::application::ApplicationDelegate {
    Q_OBJECT
public:
    void applicationDidFinishLaunching() override { record("applicationDidFinishLaunching"); }
    bool applicationShouldTerminateAfterLastWindowClosed() override { return delegateAnswer; }
    void applicationWillTerminate() override { record("applicationWillTerminate"); }
};

// Runs both registrations during static initialisation, before any test, so ApplicationMain can
// create either class by the name it reads from the file.
[[maybe_unused]] const bool registered =
    platform::application::registerClass<FakeController>("FakeController") &&
    platform::application::registerClass<FakeDelegate>("FakeDelegate");

// argv needs writable char*, so the name is copied into a local array; the result is
// ApplicationMain's exit status.
int runApplication(const QString& interfaceFile = kFixture) {
    char name[] = "application-main-test";
    char* argv[] = {name, nullptr};
    return platform::application::ApplicationMain(1, argv, interfaceFile);
}

// A missing child fails the current test under its name, but the script receives null and must
// check before using it.
template <class T>
T* child(FakeController& controller, const char* name) {
    T* found = controller.window()->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

TEST(ApplicationMainTest, DeliversLifeCycleEventsInThePlatformsOrderAndEndsWithTheLastWindow) {
    // Closing the only window ends the run with status 0 while delegateAnswer is true.
    script = [](FakeController& controller) { controller.window()->close(); };

    EXPECT_EQ(runApplication(), 0);
    // The outlets and awakeFromNib come before viewDidLoad, launch finishes before the view
    // appears, and termination comes last.
    EXPECT_EQ(events, (std::vector<std::string>{"setView", "awakeFromNib", "viewDidLoad",
                                                "applicationDidFinishLaunching", "viewDidAppear",
                                                "applicationWillTerminate"}));
}

class QuitOnLastWindowClosedTest : public testing::TestWithParam<bool> {};

TEST_P(QuitOnLastWindowClosedTest, FollowsTheDelegatesAnswer) {
    delegateAnswer = GetParam();
    // Starts as the opposite of the expected value, so a script that never runs cannot pass.
    bool quitsOnLastWindow = !GetParam();
    // Ends with quit() because, when the delegate answers false, closing the window would not end
    // the loop.
    script = [&quitsOnLastWindow](FakeController&) {
        quitsOnLastWindow = QApplication::quitOnLastWindowClosed();
        QApplication::quit();
    };

    EXPECT_EQ(runApplication(), 0);
    EXPECT_EQ(quitsOnLastWindow, GetParam());
}

INSTANTIATE_TEST_SUITE_P(DelegateAnswers, QuitOnLastWindowClosedTest, testing::Bool());

TEST(ApplicationMainTest, ConnectsActionsToTheControllerOrTheFirstResponder) {
    std::string nameAfterSelectAll, nameAfterUndo, nameAfterUnknownAction;
    script = [&](FakeController& controller) {
        QMainWindow* window = controller.window();
        auto* selectAllBtn = child<QPushButton>(controller, "selectAllBtn");
        auto* plainField = child<QLineEdit>(controller, "plainField");
        auto* undo = child<QAction>(controller, "actionUndo");
        auto* go = child<QAction>(controller, "actionGo");
        auto* unknown = child<QAction>(controller, "actionUnknown");
        if (!selectAllBtn || !plainField || !undo || !go || !unknown) {
            window->close();
            return;
        }

        // Clearing here keeps the start-up events out of the comparison below.
        events.clear();
        // The button and the menu action are both connected to Go, so the log gets one entry from
        // each.
        controller.goBtn->click();
        go->trigger();

        // Typed text reaches the delegate; a programmatic change and a field
        // that is not delegated do not.
        QTest::keyClicks(controller.nameField, "ab");
        QTest::keyClicks(plainField, "zz");
        // This programmatic change and the keys typed into plainField must leave no log entry.
        controller.nameField->setText("hello");

        // The controller has no selectAll(QObject*), undo(QObject*) or
        // noOneHasThis(QObject*): each goes to the focused field.
        window->activateWindow();
        // setFocus makes the field the focus widget only when its window is active, and the
        // untargeted actions below go to that widget.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        controller.nameField->setFocus();
        EXPECT_EQ(QApplication::focusWidget(), controller.nameField);
        // Selecting all makes the selected text equal to the whole text, "hello".
        selectAllBtn->click();
        nameAfterSelectAll = controller.nameField->selectedText().toStdString();
        // Typing replaces the selection, so the log gets "x".
        QTest::keyClicks(controller.nameField, "x");
        // Undo puts back "hello", and that change is logged.
        undo->trigger();
        nameAfterUndo = controller.nameField->text().toStdString();
        // An action that nobody handles must leave the text as it was.
        unknown->trigger();
        nameAfterUnknownAction = controller.nameField->text().toStdString();
        window->close();
    };

    EXPECT_EQ(runApplication(), 0);
    EXPECT_EQ(events, (std::vector<std::string>{
                          "Go from goBtn", "Go from actionGo", "controlTextDidChange nameField a",
                          "controlTextDidChange nameField ab", "controlTextDidChange nameField x",
                          // Undo is the user's edit too.
                          "controlTextDidChange nameField hello", "applicationWillTerminate"}));
    EXPECT_EQ(nameAfterSelectAll, "hello");
    EXPECT_EQ(nameAfterUndo, "hello");
    EXPECT_EQ(nameAfterUnknownAction, "hello");
}

// The interface is Dutch; so must be what Qt itself shows, as a field's
// context menu.
TEST(ApplicationMainTest, QtsOwnTextsAreDutch) {
    QStringList menu;
    script = [&menu](FakeController& controller) {
        // createStandardContextMenu returns a new menu that the caller owns; the unique_ptr
        // deletes it.
        const std::unique_ptr<QMenu> context(controller.nameField->createStandardContextMenu());
        for (const QAction* action : context->actions()) {
            // Drops the mnemonic marks and everything from the tab on, so an entry written
            // "&Paste\tCtrl+V" is compared as "Paste".
            menu << action->text().remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0);
        }
        controller.window()->close();
    };
    EXPECT_EQ(runApplication(), 0);
    EXPECT_TRUE(menu.contains(QStringLiteral("Plakken")))
        << menu.join(QLatin1Char(',')).toStdString();
    EXPECT_FALSE(menu.contains(QStringLiteral("Paste")));
}

TEST(ApplicationMainTest, RunsTheMainQueueOnTheEventLoop) {
    bool ranOnGuiThread = false;
    script = [&ranOnGuiThread](FakeController& controller) {
        QMainWindow* window = controller.window();
        // The worker is joined before the script returns, so the task waits in the queue until the
        // event loop runs it. Closing the window from that task ends the run.
        std::thread worker([&ranOnGuiThread, window] {
            platform::dispatchAsyncMain([&ranOnGuiThread, window] {
                // qApp->thread() is the thread that created the QApplication.
                ranOnGuiThread = QThread::currentThread() == qApp->thread();
                window->close();
            });
        });
        worker.join();
    };

    EXPECT_EQ(runApplication(), 0);
    EXPECT_TRUE(ranOnGuiThread);
}

// Each row breaks the fixture in one way; start-up must stop with status 1 and
// a message naming the fault, before the controller hears of any event.
struct BrokenFile {
    // Names the row in test names and failure output.
    const char* name;
    // The exact fixture text to replace; when empty, no file is written.
    QString from;
    QString to;
    const char* message;  // a POSIX extended regular expression
};

// Makes gtest print the row by its name rather than as raw bytes.
void PrintTo(const BrokenFile& row, std::ostream* out) {
    *out << row.name;
}

// Must match the fixture byte for byte, indentation included; the assertion on contains() below
// checks this.
const QString kStatusOutlet =
    QStringLiteral("<property name=\"outlet\" stdset=\"0\">\n       <string>statusLabel</string>");

class BrokenInterfaceFileTest : public testing::TestWithParam<BrokenFile> {};

TEST_P(BrokenInterfaceFileTest, StopsStartUpWithAMessage) {
    // The threadsafe style runs the test body in a fresh run of the binary, which does not share
    // this process's threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const BrokenFile& row = GetParam();
    // The death test's child runs this body again and leaves through
    // std::exit, past every destructor: it removes its own folder first.
    std::optional<testing_support::TempDir> dir(std::in_place);
    const QString path = QString::fromStdString((dir->path() / "Broken.ui").string());
    QFile fixture(kFixture);
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(fixture.readAll());
    // With an empty `from` nothing is written, so the path names a file that is absent from the
    // new folder.
    if (!row.from.isEmpty()) {
        ASSERT_TRUE(text.contains(row.from)) << row.name;
        text.replace(row.from, row.to);
        QFile broken(path);
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write(text.toUtf8());
    }

    // The child must exit with status 1, with the message, then anything across lines, then a
    // count of zero or one logged events on stderr.
    EXPECT_EXIT(
        {
            const int status = runApplication(path);
            std::fprintf(stderr, "events: %zu\n", events.size());
            dir.reset();
            std::exit(status);
        },
        testing::ExitedWithCode(1),
        std::string("start-up stopped: ") + row.message + "(.|\n)*events: [01]\n")
        << row.name;
}

// The lambda uses each row's name as its test name.
INSTANTIATE_TEST_SUITE_P(
    Rows, BrokenInterfaceFileTest,
    testing::Values(
        BrokenFile{
            "SetterWithoutOutlet", kStatusOutlet,
            QStringLiteral("<property name=\"note\" stdset=\"0\">\n       <string>x</string>"),
            "the interface file holds no outlet for FakeController::setStatusLabel"},
        BrokenFile{"OutletWithoutSetter", kStatusOutlet,
                   QStringLiteral("<property name=\"outlet\" stdset=\"0\">\n       "
                                  "<string>statusText</string>"),
                   "the interface file connects outlet 'statusText', but FakeController has no "
                   "setter setStatusText"},
        BrokenFile{"OutletOfTheWrongKind",
                   QStringLiteral("<widget class=\"QLabel\" name=\"statusLabel\">"),
                   QStringLiteral("<widget class=\"QLineEdit\" name=\"statusLabel\">"),
                   "outlet 'statusLabel' is a QLineEdit, but FakeController::setStatusLabel "
                   "takes a QLabel\\*"},
        BrokenFile{"UnknownController", QStringLiteral("<string>FakeController</string>"),
                   QStringLiteral("<string>NoSuchController</string>"),
                   "no class named 'NoSuchController' is registered"},
        BrokenFile{"DelegateOfTheWrongKind", QStringLiteral("<string>FakeDelegate</string>"),
                   QStringLiteral("<string>FakeController</string>"),
                   "FakeController is no application delegate"},
        BrokenFile{"TopLevelNotAMainWindow",
                   QStringLiteral("<widget class=\"QMainWindow\" name=\"mainWindow\">"),
                   QStringLiteral("<widget class=\"QDialog\" name=\"mainWindow\">"),
                   "the top level of .* is a QDialog, not a QMainWindow"},
        BrokenFile{"MissingFile", QString(), QString(), "cannot open the interface file"}),
    [](const testing::TestParamInfo<BrokenFile>& info) { return std::string(info.param.name); });

}  // namespace

#include "ApplicationMainTest.moc"
