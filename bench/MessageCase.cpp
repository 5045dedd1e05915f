// The window showing a failure message at the reply cap (16 MiB), in a process
// of its own so that its peak memory is the message's alone:
//
//   installer-bench-message words|word
//
// "words": "Fout S05 " repeated; "word": Base64 characters without a blank.
// The message reaches the window as the request service hands it over: from
// another thread, as the completion's text. Meanwhile a 1 ms timer on the main
// thread records the longest gap between its ticks: how long the window was
// deaf to the user. The message is then scrolled to its end and back, which
// lays out what comes into view. Prints one line:
//   stall_ms peak_resident_mb resident_before_mb shown_after_ms
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "platform/application/InterfaceFile.h"
#include "platform/core/MainQueue.h"
#include "platform/gui/QtMainQueue.h"
#include "resources/InterfaceFile.h"
#include "window/ViewController.h"

namespace {

constexpr std::size_t kReplyCap = 16 * 1024 * 1024;

double residentMegabytes(const char* field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        long kilobytes = 0;
        if (line.rfind(field, 0) == 0 &&
            std::sscanf(line.c_str() + std::strlen(field), ": %ld kB", &kilobytes) == 1) {
            return static_cast<double>(kilobytes) / 1024.0;
        }
    }
    return -1;
}

std::string messageAtTheCap(bool words) {
    const std::string piece = words ? "Fout S05 " : "QUJDREVGR0hJSktMTU5PUA+/";
    std::string message;
    message.reserve(kReplyCap);
    while (message.size() + piece.size() <= kReplyCap) message += piece;
    return message;
}

// Runs the event loop for `ms` milliseconds.
void runFor(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || (std::strcmp(argv[1], "words") != 0 && std::strcmp(argv[1], "word") != 0)) {
        std::fprintf(stderr, "usage: installer-bench-message words|word\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Nothing here may reach a service or a store.
    qputenv("CERTIFICAAT_INSTALLER_CONNECT_TO", "127.0.0.1:1");
    qputenv("CERTIFICAAT_INSTALLER_STORE", "sql:/nonexistent/installer-bench-message");
    QApplication application(argc, argv);
    platform::gui::QtMainQueue mainQueue;
    platform::setMainQueueBackend(&mainQueue);

    QString error;
    auto loaded =
        platform::application::loadInterfaceFile(resources::mainWindowInterfaceFile(), error);
    if (!loaded) {
        std::fprintf(stderr, "installer-bench-message: %s\n", qPrintable(error));
        return 1;
    }
    auto* controller = qobject_cast<ViewController*>(loaded->controller.get());
    for (const char* event : {"awakeFromNib", "viewDidLoad"}) {
        platform::application::sendLifeCycleEvent(controller, event);
    }
    loaded->window->show();
    platform::application::sendLifeCycleEvent(controller, "viewDidAppear");
    runFor(200);

    std::string message = messageAtTheCap(std::strcmp(argv[1], "words") == 0);
    const double residentBefore = residentMegabytes("VmRSS");

    QElapsedTimer sinceHandedOver;
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout,
                     [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
    // The result task clears the view before it sets the message: the
    // message is there once the view holds more than a little text.
    platform::gui::MessageView* view = controller->errorInstall();
    bool shown = false;
    QObject::connect(view, &platform::gui::MessageView::textShown,
                     [&shown, view] { shown = view->document()->characterCount() > 1024; });
    sinceTick.start();
    ticker.start(1);
    runFor(50);

    sinceHandedOver.start();
    std::thread session([&controller, &message] {
        controller->clientRequestCompletion()(false, std::move(message));
    });
    while (!shown) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const qint64 shownAfter = sinceHandedOver.elapsed();
    session.join();
    QScrollBar* scroll = view->verticalScrollBar();
    for (const int position : {scroll->maximum(), scroll->maximum() / 2, 0}) {
        scroll->setValue(position);
        runFor(100);
    }
    ticker.stop();

    std::printf("%lld %.1f %.1f %lld\n", static_cast<long long>(longestGap),
                residentMegabytes("VmHWM"), residentBefore, static_cast<long long>(shownAfter));
    loaded->controller.reset();
    platform::setMainQueueBackend(nullptr);
    return 0;
}
