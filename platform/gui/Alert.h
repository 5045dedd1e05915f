#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <memory>

class QMessageBox;
class QPushButton;
class QWidget;

namespace platform::gui {

// A modal alert: a heading, a line under it and buttons in the order added.
// runModal() answers kAlertFirstButtonReturn plus the pressed button's index.
//
// The first button is the safe answer: it holds the keyboard focus, and
// Return, Escape, Space and closing the alert from its title bar all answer
// it, also while assistive technology is pointed at another button.
class Alert {
public:
    static constexpr int kAlertFirstButtonReturn = 1000;

    // A parent window only places the alert over it; the alert is modal for
    // the whole application either way.
    explicit Alert(QWidget* parent = nullptr);
    ~Alert();
    Alert(const Alert&) = delete;
    Alert& operator=(const Alert&) = delete;

    void setMessageText(const QString& text);
    void setInformativeText(const QString& text);
    QPushButton* addButtonWithTitle(const QString& title);
    const QList<QPushButton*>& buttons() const { return buttons_; }

    // Gives `button` (one of buttons()) the accessibility focus: when the
    // alert opens, assistive technology is told that it is focused. The
    // keyboard focus stays on the first button.
    void setAccessibilityFocused(QPushButton* button);

    // Runs the alert application-modal, holding the caller until it is
    // answered; queued main-queue tasks keep running meanwhile.
    int runModal();

private:
    std::unique_ptr<QMessageBox> box_;
    QList<QPushButton*> buttons_;
    QPointer<QPushButton> focused_;
};

}  // namespace platform::gui
