#include "tests/window/GuiTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>
#include <utility>

#include "platform/core/MainQueue.h"
#include "platform/gui/AccessibilityFocus.h"
#include "platform/gui/ExitProcess.h"

namespace window_test {

bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const QDeadlineTimer deadline(limit);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

void drainMainQueue() {
    // Queued tasks arrive as posted events; a few rounds of processing follow
    // a chain of tasks that queue tasks. An empty marker task queued last
    // runs after everything queued before it.
    for (int round = 0; round < 8; ++round) {
        bool markerRan = false;
        platform::dispatchAsyncMain([&markerRan] { markerRan = true; });
        const bool ran = waitFor([&markerRan] { return markerRan; }, std::chrono::seconds(5));
        if (!ran) {
            return;
        }
    }
}

AlertAnswerer::AlertAnswerer(QStringList answers, QString fallback,
                             std::function<void()> beforeAnswer)
    : answers_(std::move(answers)),
      fallback_(std::move(fallback)),
      beforeAnswer_(std::move(beforeAnswer)) {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
    timer_.start();
}

AlertAnswerer::~AlertAnswerer() {
    timer_.stop();
}

void AlertAnswerer::poll() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || box == answering_ || !box->isVisible()) {
        return;
    }
    answering_ = box;
    AskedAlert alert;
    alert.messageText = box->text();
    alert.informativeText = box->informativeText();
    for (QAbstractButton* button : box->buttons()) {
        alert.buttons << button->text();
    }
    // The button order as laid out, left to right.
    std::sort(alert.buttons.begin(), alert.buttons.end(),
              [box](const QString& a, const QString& b) {
                  QAbstractButton* left = nullptr;
                  QAbstractButton* right = nullptr;
                  for (QAbstractButton* button : box->buttons()) {
                      if (button->text() == a) left = button;
                      if (button->text() == b) right = button;
                  }
                  return left->mapTo(box, QPoint()).x() < right->mapTo(box, QPoint()).x();
              });
    // The alert's own focus widget: the application's may still be the main
    // window's until the window manager has activated the alert.
    if (auto* focused = qobject_cast<QAbstractButton*>(box->focusWidget())) {
        alert.focusedButton = focused->text();
    }
    if (!accessibility_.focused().isEmpty()) {
        alert.accessibilityFocusedButton = accessibility_.focused().last();
    }
    alert.answer = answers_.isEmpty() ? fallback_ : answers_.takeFirst();
    asked_.push_back(alert);
    if (beforeAnswer_) {
        beforeAnswer_();
    }
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == alert.answer) {
            button->click();
            return;
        }
    }
    box->reject();
}

AccessibilityFocusRecorder::AccessibilityFocusRecorder() {
    platform::gui::setAccessibilityFocusObserverForTesting([this](QWidget* widget) {
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            // Announced to a screen reader while the alert is on the screen.
            focused_ << (button->isVisible() ? button->text() : QStringLiteral("(hidden)"));
        }
    });
}

AccessibilityFocusRecorder::~AccessibilityFocusRecorder() {
    platform::gui::setAccessibilityFocusObserverForTesting({});
}

ExitRecorder::ExitRecorder() {
    platform::gui::setExitHandlerForTesting([this](int status) { statuses_.push_back(status); });
}

ExitRecorder::~ExitRecorder() {
    platform::gui::setExitHandlerForTesting({});
}

}  // namespace window_test
