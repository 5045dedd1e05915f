/*
 * Reads, empties and sets plain text on the application's clipboard, always in its Clipboard mode
 * rather than the selection.
 */
#include "platform/gui/Pasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace platform::gui::pasteboard {

std::optional<QString> stringForType() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    // No data and data without text both give nullopt, which stays distinct from an empty text.
    if (data == nullptr || !data->hasText()) {
        return std::nullopt;
    }
    return data->text();
}

void clearContents() {
    QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
}

void setString(const QString& text) {
    QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

}  // namespace platform::gui::pasteboard
