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
#include <QSaveFile>
#include <QScreen>
#include <QSocketNotifier>
#include <QTextEdit>
#include <QTimer>
#include <csignal>
#include <cstdio>

namespace platform::application {
namespace {

// Written by the signal handler, which may only make async-signal-safe calls:
// it wakes the event loop through this socket pair.
int signalSocket[2] = {-1, -1};

extern "C" void onDumpSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalSocket[0], &byte, 1);
}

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
    if (auto* edit = qobject_cast<const QTextEdit*>(widget)) return edit->toPlainText();
    if (auto* edit = qobject_cast<const QPlainTextEdit*>(widget)) return edit->toPlainText();
    if (widget->isWindow()) return widget->windowTitle();
    return {};
}

bool isDescribed(const QWidget* widget) {
    const QString name = widget->objectName();
    const bool named = !name.isEmpty() && !name.startsWith(QLatin1String("qt_"));
    return named || widget->isWindow() || qobject_cast<const QLabel*>(widget) ||
           qobject_cast<const QAbstractButton*>(widget);
}

QString describe(const QWidget* widget) {
    const QPoint origin = widget->mapToGlobal(QPoint(0, 0));
    const QString name =
        widget->objectName().isEmpty() ? QStringLiteral("-") : widget->objectName();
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
            char bytes[16];
            [[maybe_unused]] const ssize_t drained = ::read(signalSocket[1], bytes, sizeof bytes);
            dump();
        });
        QTimer::singleShot(0, this, [this] { dump(); });
    }

private:
    void dump() {
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            screen->grabWindow(0).save(folder_.filePath(QStringLiteral("screen.png")));
        }
        QString state = QStringLiteral("dump %1\n").arg(count_++);
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (!window->isVisible()) continue;
            state += describe(window);
            for (const QWidget* widget : window->findChildren<QWidget*>()) {
                if (isDescribed(widget)) state += describe(widget);
            }
        }
        QSaveFile file(folder_.filePath(QStringLiteral("state.txt")));
        if (!file.open(QIODevice::WriteOnly) || file.write(state.toUtf8()) < 0 || !file.commit()) {
            std::fprintf(stderr, "certificaat-installer: cannot write the state dump: %s\n",
                         file.errorString().toLocal8Bit().constData());
        }
    }

    QDir folder_;
    int count_ = 0;
};

}  // namespace

void installStateDumpIfRequested() {
    const QString folder = qEnvironmentVariable("CERTIFICAAT_INSTALLER_STATE_DUMP");
    if (folder.isEmpty()) return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalSocket) != 0) {
        std::perror("certificaat-installer: state dump");
        return;
    }
    struct sigaction action = {};
    action.sa_handler = onDumpSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (::sigaction(SIGUSR1, &action, nullptr) != 0) {
        std::perror("certificaat-installer: state dump");
        return;
    }
    new StateDumper(folder, qApp);
}

}  // namespace platform::application
