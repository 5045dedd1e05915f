#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <functional>
#include <vector>

// Helpers for tests that drive widgets on the GUI thread.
namespace window_test {

// Runs the event loop (and with it the main queue) until `done` holds or
// `limit` passes; false on time-out.
[[nodiscard]] bool waitFor(const std::function<bool()>& done,
                           std::chrono::milliseconds limit = std::chrono::seconds(20));

// Runs the event loop until the main queue is empty and nothing more gets
// queued: tasks that queue further tasks are followed to the end.
void drainMainQueue();

// Records the titles of the buttons announced to assistive technology as
// focused while it lives (one recorder at a time).
class AccessibilityFocusRecorder {
public:
    AccessibilityFocusRecorder();
    ~AccessibilityFocusRecorder();
    AccessibilityFocusRecorder(const AccessibilityFocusRecorder&) = delete;
    AccessibilityFocusRecorder& operator=(const AccessibilityFocusRecorder&) = delete;

    const QStringList& focused() const { return focused_; }

private:
    QStringList focused_;
};

// What an alert showed and which button the answerer pressed.
struct AskedAlert {
    QString messageText;
    QString informativeText;
    QStringList buttons;
    // The button with the keyboard focus, and the last one announced to
    // assistive technology as focused.
    QString focusedButton;
    QString accessibilityFocusedButton;
    QString answer;
};

// Answers the modal alerts that open while it lives, pressing the buttons
// titled `answers` in turn; once they are used up it answers `fallback` (so
// an unexpected question never hangs a test) and records that too.
// `beforeAnswer` runs just before each press, while the alert is open.
class AlertAnswerer {
public:
    explicit AlertAnswerer(QStringList answers, QString fallback = QStringLiteral("Nee"),
                           std::function<void()> beforeAnswer = {});
    ~AlertAnswerer();
    AlertAnswerer(const AlertAnswerer&) = delete;
    AlertAnswerer& operator=(const AlertAnswerer&) = delete;

    const std::vector<AskedAlert>& asked() const { return asked_; }

private:
    void poll();

    QStringList answers_;
    QString fallback_;
    std::function<void()> beforeAnswer_;
    QTimer timer_;
    QPointer<QWidget> answering_;
    std::vector<AskedAlert> asked_;
    AccessibilityFocusRecorder accessibility_;
};

// Records exitProcess() calls instead of ending the test.
class ExitRecorder {
public:
    ExitRecorder();
    ~ExitRecorder();
    ExitRecorder(const ExitRecorder&) = delete;
    ExitRecorder& operator=(const ExitRecorder&) = delete;

    const std::vector<int>& statuses() const { return statuses_; }

private:
    std::vector<int> statuses_;
};

}  // namespace window_test
