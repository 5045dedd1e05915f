#pragma once

#include <QString>
#include <optional>

// The general pasteboard, plain text only, over the application's clipboard.
namespace platform::gui::pasteboard {

// The clipboard's plain text; nullopt when it holds no text at all (nothing,
// or only other kinds of data), which is not the same as the empty text.
std::optional<QString> stringForType();

// Empties the clipboard.
void clearContents();

// Puts `text` on the clipboard as plain text.
void setString(const QString& text);

}  // namespace platform::gui::pasteboard
