#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <memory>

class QMimeData;
class QTextDocument;

namespace platform::gui {

// A read-only message as a wrapping label would show it, for texts of any
// length and from anywhere: always plain text (markup shows as typed), wrapped
// at a blank or, where none serves, at any character, selectable and copyable,
// and scrolled once it is taller than the room the layout gives it. Short
// texts take the height of their lines, like a label.
//
// A long text is prepared on a worker thread and shown when ready, so that no
// text up to many megabytes holds the event loop: the document is cut into
// paragraphs of a bounded length, each laid out only when it comes into view.
// Those cuts are no line breaks of the message: text() and a copy leave them
// out.
class MessageView : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit MessageView(QWidget* parent = nullptr);

    // Shows `text`, replacing what was shown. A long text shows once the
    // worker has prepared it; until then text() answers the new text's
    // predecessor.
    void setText(const QString& text);
    // The text shown, as it was given, each line break (LF, CR, CR LF) as LF.
    QString text() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // A text set with setText() is now the one shown.
    void textShown();

protected:
    QMimeData* createMimeDataFromSelection() const override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showDocument(std::unique_ptr<QTextDocument> document);
    QString textBetween(int from, int to) const;
    void updateSizePolicy();
    int verticalMargins() const;
    int tallestHeight() const;
    // The height of the text's lines at `width`, at most tallestHeight().
    int contentHeight(int width) const;

    quint64 generation_ = 0;
};

}  // namespace platform::gui
