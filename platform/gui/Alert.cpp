#include "platform/gui/Alert.h"

#include <QMessageBox>
#include <QPushButton>

namespace platform::gui {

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
    if (focused_ != nullptr) {
        // Focus given before the dialog is shown becomes its focus widget when
        // it opens; setDefaultButton() moved the focus to the first button.
        focused_->setFocus(Qt::OtherFocusReason);
    }
    box_->exec();
    const auto index = buttons_.indexOf(qobject_cast<QPushButton*>(box_->clickedButton()));
    return kAlertFirstButtonReturn + static_cast<int>(index < 0 ? 0 : index);
}

}  // namespace platform::gui
