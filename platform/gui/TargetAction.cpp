/*
 * Connects a line edit's return key to a method of the target, which is found by name through the
 * target's meta-object once, at connect time.
 */
#include "platform/gui/TargetAction.h"

#include <QByteArray>
#include <QLineEdit>
#include <QMetaMethod>
#include <QMetaObject>
#include <QObject>

namespace platform::gui {

bool setTargetAction(QLineEdit* field, QObject* target, const char* slotName) {
    if (field == nullptr || target == nullptr || slotName == nullptr) {
        return false;
    }
    const QMetaObject* meta = target->metaObject();
    const QByteArray name(slotName);
    const int withSender = meta->indexOfMethod(QByteArray(name + "(QObject*)").constData());
    const int plain = meta->indexOfMethod(QByteArray(name + "()").constData());
    // When the target has both forms, the one taking QObject* is chosen over the one taking
    // nothing.
    const int index = withSender >= 0 ? withSender : plain;
    if (index < 0) {
        return false;
    }
    const QMetaMethod method = meta->method(index);
    const bool passesSender = index == withSender;
    // Using target as the connection's context ends the connection with either object; inside the
    // lambda, the method is called at once rather than queued again.
    QObject::connect(field, &QLineEdit::returnPressed, target,
                     [field, target, method, passesSender] {
                         if (passesSender) {
                             method.invoke(target, Qt::DirectConnection, Q_ARG(QObject*, field));
                         } else {
                             method.invoke(target, Qt::DirectConnection);
                         }
                     });
    return true;
}

}  // namespace platform::gui
