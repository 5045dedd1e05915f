/*
 * Wires a loaded interface tree to its controller through dynamic properties. Objects with
 * "outlet" are handed to the controller's matching setter. Objects with "action" call an action
 * slot when clicked or triggered. Line edits with "delegateIsController" report user edits to
 * controlTextDidChange. Outlets are checked both ways: every outlet needs a setter that fits, and
 * every setter needs an outlet. The first mismatch stops with an error text. All lookups go
 * through Qt's meta-object system, so setters and actions must be invokable methods or slots.
 */
#include "platform/application/InterfaceConnections.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QHash>
#include <QLineEdit>
#include <QMetaMethod>
#include <QSet>
#include <QStringList>

namespace platform::application {
namespace {

// The loader sets the controller's view itself; it is the base controller's
// property, not an outlet of the file.
constexpr QLatin1StringView kViewSetter("setView");

// Includes root itself. An invalid QVariant means the property is absent, so an empty string value
// still counts as set.
QList<QObject*> objectsWithProperty(QObject* root, const char* property) {
    QList<QObject*> found;
    QList<QObject*> all = root->findChildren<QObject*>();
    all.prepend(root);
    for (QObject* object : all) {
        if (object->property(property).isValid()) found.append(object);
    }
    return found;
}

QString setterName(const QString& outlet) {
    // For example, "nameField" gives "setNameField"; an empty outlet gives just "set", which no
    // outlet setter can match.
    return QStringLiteral("set") + outlet.left(1).toUpper() + outlet.mid(1);
}

bool isOutletSetter(const QMetaMethod& method) {
    if (method.methodType() != QMetaMethod::Method && method.methodType() != QMetaMethod::Slot) {
        return false;
    }
    const QByteArray name = method.name();
    // Accepts a name like setNameField(QLineEdit*): an upper-case letter after "set" and one
    // pointer parameter. A name such as "settle" fails the case test, and setView is excluded.
    return name.size() > 3 && name.startsWith("set") && QChar(name.at(3)).isUpper() &&
           name != QByteArray(kViewSetter.data(), kViewSetter.size()) &&
           method.parameterCount() == 1 && method.parameterTypeName(0).endsWith('*');
}

// The controller's outlet setters by name (QObject's own methods left out).
QHash<QString, QMetaMethod> outletSetters(const QObject* controller) {
    QHash<QString, QMetaMethod> setters;
    const QMetaObject* meta = controller->metaObject();
    // Starting at QObject's method count skips the methods QObject itself declares.
    for (int i = QObject::staticMetaObject.methodCount(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (isOutletSetter(method)) setters.insert(QString::fromLatin1(method.name()), method);
    }
    return setters;
}

// Whether `object` is of the class the setter's parameter points to. The
// parameter's meta-type knows the class when the controller's header saw it
// complete; otherwise the class name spelled in the declaration decides.
bool fitsParameter(const QObject* object, const QMetaMethod& setter) {
    if (const QMetaObject* wanted = setter.parameterMetaType(0).metaObject()) {
        return wanted->cast(object) != nullptr;
    }
    QByteArray wantedName = setter.parameterTypeName(0);
    // "QLineEdit*" becomes "QLineEdit". This matches the object's class or any base class, bare or
    // after a namespace such as "ns::QLineEdit".
    wantedName.chop(1);  // the '*'
    for (const QMetaObject* meta = object->metaObject(); meta; meta = meta->superClass()) {
        const QByteArray name(meta->className());
        if (name == wantedName || name.endsWith("::" + wantedName)) return true;
    }
    return false;
}

QString actionSlotName(const QString& action) {
    // Action "save:" maps to slot "save"; a name without a colon stays as it is.
    return action.endsWith(QLatin1Char(':')) ? action.chopped(1) : action;
}

// The first responder: the focused widget, asked for a slot taking nothing.
void sendToFirstResponder(const QByteArray& slot) {
    QWidget* responder = QApplication::focusWidget();
    if (!responder) return;
    // Only a no-argument slot of the focused widget itself answers, e.g. "paste" on a QLineEdit;
    // its parents are not asked.
    const int index = responder->metaObject()->indexOfMethod(slot + "()");
    if (index < 0) return;
    responder->metaObject()->method(index).invoke(responder, Qt::DirectConnection);
}

void connectAction(QObject* sender, QObject* controller, const QString& action) {
    const QByteArray slot = actionSlotName(action).toUtf8();
    const int index = controller->metaObject()->indexOfMethod(
        QMetaObject::normalizedSignature(slot + "(QObject*)"));
    auto fire = [sender, controller, slot, index] {
        if (index < 0) {
            sendToFirstResponder(slot);
            return;
        }
        QObject* argument = sender;
        controller->metaObject()->method(index).invoke(controller, Qt::DirectConnection,
                                                       Q_ARG(QObject*, argument));
    };
    // A sender that is neither a button nor an action gets no connection.
    if (auto* button = qobject_cast<QAbstractButton*>(sender)) {
        QObject::connect(button, &QAbstractButton::clicked, controller, fire);
    } else if (auto* menuAction = qobject_cast<QAction*>(sender)) {
        QObject::connect(menuAction, &QAction::triggered, controller, fire);
    }
}

}  // namespace

bool connectOutlets(QObject* controller, QObject* root, QString& error) {
    const QHash<QString, QMetaMethod> setters = outletSetters(controller);
    const QString controllerClass = QString::fromLatin1(controller->metaObject()->className());
    // Setters already called, kept for the reverse check after the loop.
    QSet<QString> served;

    for (QObject* object : objectsWithProperty(root, "outlet")) {
        const QString outlet = object->property("outlet").toString();
        const QString setter = setterName(outlet);
        const auto found = setters.constFind(setter);
        if (found == setters.cend()) {
            error =
                QStringLiteral("the interface file connects outlet '%1', but %2 has no setter %3")
                    .arg(outlet, controllerClass, setter);
            return false;
        }
        if (!fitsParameter(object, *found)) {
            error =
                QStringLiteral("outlet '%1' is a %2, but %3::%4 takes a %5")
                    .arg(outlet, QString::fromLatin1(object->metaObject()->className()),
                         controllerClass, setter, QString::fromLatin1(found->parameterTypeName(0)));
            return false;
        }
        // QObject is the first base of every QObject class, so the pointer
        // is the same for the setter's parameter type.
        QObject* argument = object;
        const QByteArray typeName = found->parameterTypeName(0);
        if (!found->invoke(controller, Qt::DirectConnection,
                           QGenericArgument(typeName.constData(), &argument))) {
            error = QStringLiteral("%1::%2 could not be called").arg(controllerClass, setter);
            return false;
        }
        // A second object with the same outlet calls the setter again, so the last one wins.
        served.insert(setter);
    }

    QStringList missing;
    for (auto it = setters.cbegin(); it != setters.cend(); ++it) {
        if (!served.contains(it.key())) missing.append(it.key());
    }
    if (!missing.isEmpty()) {
        // Sorted so the error lists the setters in a fixed order rather than the hash's order.
        missing.sort();
        error = QStringLiteral("the interface file holds no outlet for %1::%2")
                    .arg(controllerClass, missing.join(QStringLiteral(", ")));
        return false;
    }
    return true;
}

void connectActions(QObject* controller, QObject* root) {
    for (QObject* object : objectsWithProperty(root, "action")) {
        const QString action = object->property("action").toString();
        // An empty action is skipped.
        if (!action.isEmpty()) connectAction(object, controller, action);
    }
}

void connectTextFieldDelegates(QObject* controller, QObject* root) {
    const int index = controller->metaObject()->indexOfMethod("controlTextDidChange(QObject*)");
    // Without this slot, no field is connected at all.
    if (index < 0) return;
    const QMetaMethod slot = controller->metaObject()->method(index);
    for (QObject* object : objectsWithProperty(root, "delegateIsController")) {
        auto* field = qobject_cast<QLineEdit*>(object);
        // A field whose property is present but false is skipped.
        if (!field || !object->property("delegateIsController").toBool()) continue;
        // textEdited fires only on the user's edits, not on setText.
        QObject::connect(field, &QLineEdit::textEdited, controller, [controller, field, slot] {
            QObject* fieldEditor = field;
            slot.invoke(controller, Qt::DirectConnection, Q_ARG(QObject*, fieldEditor));
        });
    }
}

}  // namespace platform::application
