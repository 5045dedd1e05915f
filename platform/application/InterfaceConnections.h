#pragma once

#include <QObject>
#include <QString>

// The connections that the interface file holds as data (the nib's outlets,
// actions and text-field delegates), made between the loaded widgets under
// `root` and the window's controller. The property names are the interface
// file's conventions: "outlet", "action", "delegateIsController".
namespace platform::application {

// Connects every outlet through the controller's setter ("set" + the name with
// its first letter upper-cased, Q_INVOKABLE or a slot, taking a pointer to the
// outlet's class). Fails, naming the culprit, when the controller has a setter
// that no outlet of the file serves, when an outlet has no setter, or when an
// outlet's object is not of the setter's class. The controller's own view
// setter ("setView") is not an outlet.
[[nodiscard]] bool connectOutlets(QObject* controller, QObject* root, QString& error);

// Connects each button's clicked() and each QAction's triggered() that carries
// an action name ("AddRootBtn:") to the controller's slot of that name without
// the colon, taking the sender as QObject*. Without such a slot the action goes
// to the first responder when it fires: the focused widget's slot of that name
// without arguments ("undo:" -> QLineEdit::undo()); without one there, nothing
// happens.
void connectActions(QObject* controller, QObject* root);

// Connects textEdited() of each QLineEdit marked "delegateIsController" to the
// controller's controlTextDidChange(QObject* fieldEditor), passing the line
// edit, its own field editor here. A controller without that slot is, as a
// delegate on the platform, simply not told.
void connectTextFieldDelegates(QObject* controller, QObject* root);

}  // namespace platform::application
