// The close question: the close button in each view and the title bar's
// close, each answer, and when the process ends.
#include <gtest/gtest.h>

#include "platform/gui/Pasteboard.h"
#include "tests/window/GuiTestSupport.h"
#include "tests/window/LoadedWindow.h"

namespace {

using window_test::AlertAnswerer;
using window_test::drainMainQueue;
using window_test::ExitRecorder;

// Shown names the view show() leaves visible; Close names how a case closes: the close button or
// the title bar.
enum class Shown { Form, Progress, Result };
enum class Close { Button, TitleBar };

// Labels each case's trace; the empty string is reached only for a value outside the three
// enumerators.
const char* name(Shown shown) {
    switch (shown) {
        case Shown::Form:
            return "form";
        case Shown::Progress:
            return "progress";
        case Shown::Result:
            return "result";
    }
    return "";
}

// Hides all views but the chosen one: for Progress, view1 and view3 are hidden and view2 is shown.
void show(ViewController* controller, Shown shown) {
    controller->view1()->setHidden(shown != Shown::Form);
    controller->view2()->setHidden(shown != Shown::Progress);
    controller->view3()->setHidden(shown != Shown::Result);
}

using CloseTest = window_test::LaunchedWindowTest;

TEST_F(CloseTest, AsksAndEndsTheProcessByTheViewShownAndTheAnswer) {
    struct Case {
        Shown shown;
        Close close;
        std::optional<QString> answer;  // nullopt: no question expected
        std::vector<int> exits;
        bool windowOpen;
    };
    const QString no = QStringLiteral("Nee");
    const QString yes = QStringLiteral("Ja");
    // The close button asks in the form and progress views, recording exit status 0 on "Ja", and
    // exits unasked in the result view; the title bar asks, and its "Ja" hides the window without
    // an exit.
    const std::vector<Case> cases = {
        {Shown::Form, Close::Button, no, {}, true},
        {Shown::Form, Close::Button, yes, {0}, true},
        {Shown::Progress, Close::Button, no, {}, true},
        {Shown::Progress, Close::Button, yes, {0}, true},
        {Shown::Result, Close::Button, std::nullopt, {0}, true},
        {Shown::Form, Close::TitleBar, no, {}, true},
        {Shown::Progress, Close::TitleBar, no, {}, true},
        {Shown::Result, Close::TitleBar, no, {}, true},
        {Shown::Result, Close::TitleBar, yes, {}, false},
        {Shown::Form, Close::TitleBar, yes, {}, false},
    };
    // Rows share one launched window, so each shows it again, which reopens it after a title-bar
    // "Ja" row has closed it.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(name(c.shown)) +
                     (c.close == Close::Button ? ", close button, " : ", title bar, ") +
                     (c.answer ? c.answer->toStdString() : "no question"));
        window()->show();
        show(controller(), c.shown);
        controller()->usernr()->setText(QStringLiteral("ABC"));
        // Built per row so the records cover this row only; exits are recorded, not performed.
        ExitRecorder exits;
        AlertAnswerer answerer(c.answer ? QStringList{*c.answer} : QStringList{});
        if (c.close == Close::Button) {
            controller()->closeBtn()->click();
        } else {
            window()->close();
        }
        // Checked right after the press, so the question is answered before the press returns; the
        // assert keeps front() off an empty list.
        ASSERT_EQ(answerer.asked().size(), c.answer ? 1U : 0U);
        if (c.answer) {
            const auto& asked = answerer.asked().front();
            EXPECT_EQ(asked.messageText, QStringLiteral("Sluiten"));
            EXPECT_EQ(asked.informativeText,
                      QStringLiteral("Weet u zeker dat u het installatieproces wilt afbreken?"));
            // The titles in laid-out order, left to right: "Nee" must stand left of "Ja".
            EXPECT_EQ(asked.buttons, (QStringList{no, yes}));
            // Only assistive technology is pointed at "Ja": no key ends the
            // installation by surprise.
            EXPECT_EQ(asked.focusedButton, no);
            EXPECT_EQ(asked.accessibilityFocusedButton, yes);
        }
        EXPECT_EQ(exits.statuses(), c.exits);
        EXPECT_EQ(window()->isVisible(), c.windowOpen);
        // "Nee" changes nothing.
        EXPECT_EQ(controller()->usernr()->text(), QStringLiteral("ABC"));
        // isVisible() needs the window shown too, so the form counts as visible only where the
        // window stays open.
        EXPECT_EQ(controller()->view1()->isVisible(), c.windowOpen && c.shown == Shown::Form);
    }
}

// One exit with status 0 after "Nee" shows the view is judged once the question closes, when the
// result view has replaced progress.
TEST_F(CloseTest, EndsAfterNeeWhenTheResultArrivedWhileTheQuestionWasOpen) {
    show(controller(), Shown::Progress);
    ExitRecorder exits;
    // The run's result task switches the views while the question is open.
    AlertAnswerer answerer({QStringLiteral("Nee")}, QStringLiteral("Nee"),
                           [this] { show(controller(), Shown::Result); });
    controller()->closeBtn()->click();
    EXPECT_EQ(answerer.asked().size(), 1U);
    EXPECT_EQ(exits.statuses(), std::vector<int>{0});
}

}  // namespace
