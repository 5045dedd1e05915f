#pragma once

class QLineEdit;
class QObject;

namespace platform::gui {

// A text field's target and action: the return key in `field` calls the
// target's slot (or Q_INVOKABLE method) `slotName`, which takes either the
// sending field as `QObject*` or nothing. The connection ends with either
// object. False, and nothing connected, when the target has no such method.
[[nodiscard]] bool setTargetAction(QLineEdit* field, QObject* target, const char* slotName);

}  // namespace platform::gui
