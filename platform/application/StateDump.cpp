/*
 * installStateDumpIfRequested opens a non-blocking socket pair and routes SIGUSR1 to a handler
 * that writes one byte into it. It then leaves a StateDumper on the application object, which
 * watches the other end with a QSocketNotifier, so each dump runs on the main thread rather than
 * inside the handler. A dump saves a screenshot first, then turns the visible windows and their
 * widgets into lines. Each file is written through a temporary file that is then renamed into
 * place.
 */
#include "platform/application/StateDump.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScreen>
#include <QSocketNotifier>
#include <QTemporaryFile>
#include <QTextEdit>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>

#include "platform/gui/MessageView.h"

namespace platform::application {
namespace {

// Written by the signal handler, which may only make async-signal-safe calls:
// it wakes the event loop through this socket pair. Both ends are
// non-blocking: a flood of signals fills the socket, and the handler must then
// drop its byte instead of holding the main thread it interrupted.
int signalSocket[2] = {-1, -1};

extern "C" void onDumpSignal(int) {
    // The write may change errno, and the code the signal interrupted may be about to read it.
    const int savedErrno = errno;
    const char byte = 1;
    // The result is ignored. When the socket is full the byte is dropped, and the bytes already
    // waiting still cause a dump.
    [[maybe_unused]] const ssize_t written = ::write(signalSocket[0], &byte, 1);
    errno = savedErrno;
}

// The dump holds the typed codes: only the user may read it. A temporary file
// is made with mode 0600 and then renamed over the old one, so a reader never
// sees a half-written file.
bool writePrivately(const QString& path, const std::function<bool(QIODevice&)>& write,
                    QString& error) {
    // The temporary file sits in the target's folder, so the rename stays on one file system and
    // replaces the old file in one step.
    QTemporaryFile file(path + QStringLiteral(".XXXXXX"));
    if (!file.open() || !write(file) || !file.flush()) {
        error = file.errorString();
        return false;
    }
    if (::rename(QFile::encodeName(file.fileName()).constData(),
                 QFile::encodeName(path).constData()) != 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // This runs only after a good rename. On any earlier failure, the temporary file is deleted
    // when `file` goes out of scope.
    file.setAutoRemove(false);
    return true;
}

// Backslashes are replaced first, so the backslashes added for tab and line feed are not doubled
// again: "a", tab, "b" becomes a, backslash, t, b.
QString escaped(QString text) {
    return text.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
        .replace(QLatin1Char('\t'), QLatin1String("\\t"))
        .replace(QLatin1Char('\n'), QLatin1String("\\n"));
}

QString textOf(const QWidget* widget) {
    if (auto* label = qobject_cast<const QLabel*>(widget)) return label->text();
    // A password field shows its bullets, never the password.
    if (auto* field = qobject_cast<const QLineEdit*>(widget)) {
        return field->echoMode() == QLineEdit::Normal ? field->text() : field->displayText();
    }
    if (auto* button = qobject_cast<const QAbstractButton*>(widget)) return button->text();
    if (auto* bar = qobject_cast<const QProgressBar*>(widget)) return QString::number(bar->value());
    if (auto* message = qobject_cast<const gui::MessageView*>(widget)) return message->text();
    if (auto* edit = qobject_cast<const QTextEdit*>(widget)) return edit->toPlainText();
    if (auto* edit = qobject_cast<const QPlainTextEdit*>(widget)) return edit->toPlainText();
    if (widget->isWindow()) return widget->windowTitle();
    return {};
}

bool isDescribed(const QWidget* widget) {
    const QString name = widget->objectName();
    // Names beginning with "qt_" do not count as named, so such a widget shows up only when it is
    // a window, a label or a button.
    const bool named = !name.isEmpty() && !name.startsWith(QLatin1String("qt_"));
    return named || widget->isWindow() || qobject_cast<const QLabel*>(widget) ||
           qobject_cast<const QAbstractButton*>(widget);
}

QString describe(const QWidget* widget) {
    const QPoint origin = widget->mapToGlobal(QPoint(0, 0));
    const QString name =
        widget->objectName().isEmpty() ? QStringLiteral("-") : widget->objectName();
    // The first arg() fills %1 and %2, and each later one fills the lowest placeholder left. A
    // visible button named ok at 10,20, 80 by 30, reading OK, gives ok, QPushButton, 1,
    // 10,20,80,30 and OK separated by tabs.
    return QStringLiteral("%1\t%2\t%3\t%4,%5,%6,%7\t%8\n")
        .arg(escaped(name), QLatin1String(widget->metaObject()->className()))
        .arg(widget->isVisible() ? 1 : 0)
        .arg(origin.x())
        .arg(origin.y())
        .arg(widget->width())
        .arg(widget->height())
        .arg(escaped(textOf(widget)));
}

class StateDumper : public QObject {
public:
    StateDumper(const QString& folder, QObject* parent) : QObject(parent), folder_(folder) {
        auto* notifier = new QSocketNotifier(signalSocket[1], QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [this] {
            // All signals so far make one dump.
            char bytes[256];
            // The socket is non-blocking, so once it is drained the read fails instead of stalling
            // the event loop.
            while (::read(signalSocket[1], bytes, sizeof bytes) > 0) {
            }
            dump();
        });
        // A zero-time single shot runs once the event loop starts handling events, which gives the
        // dump taken at start-up.
        QTimer::singleShot(0, this, [this] { dump(); });
    }

private:
    void dump() {
        QString error;
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            // Window id 0 grabs the whole screen, not one window.
            const QPixmap shot = screen->grabWindow(0);
            if (!writePrivately(
                    folder_.filePath(QStringLiteral("screen.png")),
                    [&shot](QIODevice& device) { return shot.save(&device, "PNG"); }, error)) {
                std::fprintf(stderr, "certificaat-installer: cannot write the screen dump: %s\n",
                             error.toLocal8Bit().constData());
            }
        }
        QString state = QStringLiteral("dump %1\n").arg(count_++);
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (!window->isVisible()) continue;
            state += describe(window);
            // findChildren searches all descendants, hidden ones included; their visible field
            // then reads 0.
            for (const QWidget* widget : window->findChildren<QWidget*>()) {
                if (isDescribed(widget)) state += describe(widget);
            }
        }
        const QByteArray bytes = state.toUtf8();
        if (!writePrivately(
                folder_.filePath(QStringLiteral("state.txt")),
                [&bytes](QIODevice& device) { return device.write(bytes) == bytes.size(); },
                error)) {
            std::fprintf(stderr, "certificaat-installer: cannot write the state dump: %s\n",
                         error.toLocal8Bit().constData());
        }
    }

    QDir folder_;
    int count_ = 0;
};

}  // namespace

void installStateDumpIfRequested() {
    const QString folder = qEnvironmentVariable("CERTIFICAAT_INSTALLER_STATE_DUMP");
    if (folder.isEmpty()) return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalSocket) != 0) {
        std::perror("certificaat-installer: state dump");
        return;
    }
    struct sigaction action = {};
    action.sa_handler = onDumpSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes system calls that the signal interrupts restart instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    if (::sigaction(SIGUSR1, &action, nullptr) != 0) {
        std::perror("certificaat-installer: state dump");
        return;
    }
    new StateDumper(folder, qApp);
}

}  // namespace platform::application
