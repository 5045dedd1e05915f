#include "platform/gui/MessageView.h"

#include <QCoreApplication>
#include <QMimeData>
#include <QPlainTextDocumentLayout>
#include <QPointer>
#include <QResizeEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QThreadPool>
#include <algorithm>
#include <cmath>

namespace platform::gui {
namespace {

// Texts up to this length are prepared in place: it takes a millisecond or
// two. Longer ones go to a worker.
constexpr qsizetype kPreparedInPlace = 16 * 1024;
// No paragraph of the document is longer: a paragraph is laid out whole when
// any of it comes into view, and a text of megabytes in one paragraph would
// take seconds to lay out.
constexpr qsizetype kParagraphLength = 8192;
// A cut looks back this far for a blank, so that it falls between words.
constexpr qsizetype kBlankLookBack = 256;
// Marks a paragraph that goes on from the one before it without a line break.
constexpr int kContinuation = 1;
// Heights are measured line by line only for texts up to this length; a
// longer text counts as taller than any room it gets.
constexpr int kMeasuredLength = 8 * 1024;
constexpr int kTallestLines = 8;
constexpr int kShortestLines = 2;

bool isLineBreak(QChar c) {
    // The characters QTextCursor::insertText starts a new paragraph at.
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::ParagraphSeparator;
}

// Where the paragraph that starts at `from` ends: at the next line break, or
// at the paragraph length, after the last blank before it where there is one.
qsizetype paragraphEnd(const QString& text, qsizetype from) {
    const qsizetype limit = std::min(text.size(), from + kParagraphLength);
    for (qsizetype i = from; i < limit; ++i) {
        if (isLineBreak(text.at(i))) return i;
    }
    if (limit == text.size()) return limit;
    for (qsizetype i = limit; i > limit - kBlankLookBack; --i) {
        if (text.at(i - 1) == QLatin1Char(' ')) return i;
    }
    return limit;
}

// Builds the document without laying anything out, so it may run on any
// thread: the plain-text layout only counts paragraphs until one is shown.
std::unique_ptr<QTextDocument> buildDocument(const QString& text, const QFont& font,
                                             const QTextOption& option) {
    auto document = std::make_unique<QTextDocument>();
    document->setUndoRedoEnabled(false);
    document->setDefaultFont(font);
    document->setDefaultTextOption(option);
    QTextCursor cursor(document.get());
    // One edit: the document tells its layout of the change once, at the end.
    cursor.beginEditBlock();
    qsizetype from = 0;
    bool continues = false;
    while (true) {
        const qsizetype end = paragraphEnd(text, from);
        if (end > from) cursor.insertText(text.mid(from, end - from));
        if (continues) cursor.block().setUserState(kContinuation);
        if (end == text.size()) break;
        cursor.insertBlock();
        continues = !isLineBreak(text.at(end));
        // CR LF is one line break, as the service's texts may come with them.
        const bool crLf = text.at(end) == QLatin1Char('\r') && end + 1 < text.size() &&
                          text.at(end + 1) == QLatin1Char('\n');
        from = continues ? end : end + (crLf ? 2 : 1);
    }
    cursor.endEditBlock();
    // Set last: the plain-text layout counts the paragraphs once.
    document->setDocumentLayout(new QPlainTextDocumentLayout(document.get()));
    return document;
}

}  // namespace

MessageView::MessageView(QWidget* parent) : QPlainTextEdit(parent) {
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Like a label: no frame, the window's background, out of the tab chain.
    setFrameShape(QFrame::NoFrame);
    setBackgroundVisible(false);
    viewport()->setAutoFillBackground(false);
    setFocusPolicy(Qt::ClickFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
}

void MessageView::setText(const QString& text) {
    const quint64 generation = ++generation_;
    QTextOption option = document()->defaultTextOption();
    option.setWrapMode(wordWrapMode());
    if (text.size() <= kPreparedInPlace) {
        showDocument(buildDocument(text, font(), option));
        return;
    }
    QPointer<MessageView> self(this);
    QThread* mainThread = thread();
    QThreadPool::globalInstance()->start(
        [self, generation, text, font = font(), option, mainThread] {
            // Shared, since a queued call's function is copied; whoever holds it
            // last frees a document that is never shown.
            auto document =
                std::make_shared<std::unique_ptr<QTextDocument>>(buildDocument(text, font, option));
            (*document)->moveToThread(mainThread);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, generation, document] {
                    // A newer text was set meanwhile, or the view is gone.
                    if (self == nullptr || self->generation_ != generation) return;
                    self->showDocument(std::move(*document));
                },
                Qt::QueuedConnection);
        });
}

void MessageView::showDocument(std::unique_ptr<QTextDocument> document) {
    // The view owns what it shows; Qt deletes only the document it made
    // itself, when another one replaces it.
    QTextDocument* previous = this->document();
    const bool ownsPrevious = previous->parent() == this;
    document->setParent(this);
    setDocument(document.release());
    if (ownsPrevious) delete previous;
    updateSizePolicy();
    updateGeometry();
    emit textShown();
}

void MessageView::updateSizePolicy() {
    // A text taller than its most lines takes whatever room there is and
    // scrolls within it; a shorter one keeps to its lines.
    const bool tall = contentHeight(width()) >= tallestHeight();
    const QSizePolicy::Policy vertical = tall ? QSizePolicy::Expanding : QSizePolicy::Maximum;
    if (sizePolicy().verticalPolicy() != vertical) {
        setSizePolicy(QSizePolicy::Preferred, vertical);
    }
}

void MessageView::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    // The lines a text takes depend on the width.
    if (event->size().width() != event->oldSize().width()) updateSizePolicy();
}

QString MessageView::text() const {
    return textBetween(0, document()->characterCount() - 1);
}

QString MessageView::textBetween(int from, int to) const {
    QString text;
    for (QTextBlock block = document()->findBlock(from); block.isValid() && block.position() <= to;
         block = block.next()) {
        if (block.position() > from && block.userState() != kContinuation) {
            text += QLatin1Char('\n');
        }
        const int start = std::max(from, block.position()) - block.position();
        const int end = std::min(to, block.position() + block.length() - 1) - block.position();
        text += block.text().mid(start, end - start);
    }
    return text;
}

QMimeData* MessageView::createMimeDataFromSelection() const {
    const QTextCursor cursor = textCursor();
    auto* data = new QMimeData;
    data->setText(textBetween(cursor.selectionStart(), cursor.selectionEnd()));
    return data;
}

int MessageView::verticalMargins() const {
    return contentsMargins().top() + contentsMargins().bottom() +
           2 * static_cast<int>(document()->documentMargin());
}

int MessageView::tallestHeight() const {
    return verticalMargins() + kTallestLines * fontMetrics().lineSpacing();
}

int MessageView::contentHeight(int width) const {
    if (document()->characterCount() > kMeasuredLength) return tallestHeight();
    const QMargins margins = contentsMargins();
    const qreal lineWidth =
        width - margins.left() - margins.right() - 2 * document()->documentMargin() - cursorWidth();
    qreal height = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        QTextLayout layout(block.text(), document()->defaultFont());
        layout.setTextOption(document()->defaultTextOption());
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(std::max<qreal>(lineWidth, 1));
            // As QPlainTextEdit counts a line: never less than the font's
            // line spacing.
            height += std::max<qreal>(line.height(), fontMetrics().lineSpacing());
        }
        layout.endLayout();
    }
    // One pixel more: a view exactly as tall as its lines would still show a
    // scroll bar.
    return std::min(verticalMargins() + static_cast<int>(std::ceil(height)) + 1, tallestHeight());
}

int MessageView::heightForWidth(int width) const {
    return contentHeight(width);
}

QSize MessageView::sizeHint() const {
    return {QPlainTextEdit::sizeHint().width(), contentHeight(width())};
}

QSize MessageView::minimumSizeHint() const {
    const int shortest = verticalMargins() + kShortestLines * fontMetrics().lineSpacing();
    return {0, std::min(contentHeight(width()), shortest)};
}

}  // namespace platform::gui
