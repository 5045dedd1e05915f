#include "platform/gui/Alert.h"

#include <QEvent>
#include <QMessageBox>
#include <QPushButton>

#include "platform/gui/AccessibilityFocus.h"

namespace platform::gui {
namespace {

// As the alert shows, tells assistive technology that `button` is focused;
// the keyboard focus does not move with it.
class AccessibilityFocusOnShow : public QObject {
public:
    explicit AccessibilityFocusOnShow(QPushButton* button) : button_(button) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && button_ != nullptr) {
            announceAccessibilityFocus(button_.data());
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QPushButton> button_;
};

}  // namespace

Alert::Alert(QWidget* parent) : box_(std::make_unique<QMessageBox>(parent)) {
    box_->setIcon(QMessageBox::NoIcon);
    box_->setWindowModality(Qt::ApplicationModal);
}

Alert::~Alert() = default;

void Alert::setMessageText(const QString& text) {
    box_->setText(text);
}

void Alert::setInformativeText(const QString& text) {
    box_->setInformativeText(text);
}

QPushButton* Alert::addButtonWithTitle(const QString& title) {
    // One role for all buttons keeps them in the order added; the button box
    // would otherwise sort them by role as the desktop's guidelines say.
    QPushButton* button = box_->addButton(title, QMessageBox::ActionRole);
    button->setAutoDefault(false);
    if (buttons_.isEmpty()) {
        box_->setDefaultButton(button);
        box_->setEscapeButton(button);
    }
    buttons_.append(button);
    return button;
}

void Alert::setAccessibilityFocused(QPushButton* button) {
    focused_ = button;
}

int Alert::runModal() {
    if (!buttons_.isEmpty()) {
        // The keyboard focus stays on the safe first button, so that Space,
        // like Return and Escape, answers it.
        buttons_.first()->setFocus(Qt::OtherFocusReason);
    }
    AccessibilityFocusOnShow announcer(focused_);
    box_->installEventFilter(&announcer);
    box_->exec();
    box_->removeEventFilter(&announcer);
    const auto index = buttons_.indexOf(qobject_cast<QPushButton*>(box_->clickedButton()));
    return kAlertFirstButtonReturn + static_cast<int>(index < 0 ? 0 : index);
}

}  // namespace platform::gui
