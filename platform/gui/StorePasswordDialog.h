#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>

#include "platform/core/StorePasswordPrompt.h"

namespace platform::gui {

// The store password question as a small Dutch dialog, window-modal over
// `window`: title "Wachtwoord certificaatopslag", a text naming the store, a
// password field, "Annuleren" and "OK", and "Het wachtwoord is onjuist."
// when the previous answer did not fit. The dialog runs on the main thread
// while the calling thread (the import's) waits for the answer; nullopt for
// "Annuleren", Escape or a closed dialog, and when called on the main thread
// itself, which would wait for itself.
std::optional<SecretText> askStorePasswordInDialog(const QPointer<QWidget>& window,
                                                   const StorePasswordQuestion& question);

}  // namespace platform::gui
