#include "window/ViewController.h"

#include <QColor>
#include <QDateTime>
#include <QStringList>
#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>

#include "platform/core/MainQueue.h"
#include "platform/gui/Alert.h"
#include "platform/gui/Appearance.h"
#include "platform/gui/DateFormatter.h"
#include "platform/gui/ExitProcess.h"
#include "platform/gui/OperatingSystemVersion.h"
#include "platform/gui/Pasteboard.h"
#include "platform/gui/TargetAction.h"
#include "window/ViewControllerTesting.h"

namespace {

// The window's process-wide state: one set per process, shared by every
// controller, used on the main thread only.
QString usernrText;
QString verificationnrText;
QString detailsLog;
bool detailsShown = false;

const char* const kUpdateNotification = "update";
const char* const kDetailsNotification = "details";
const char* const kLoggingKey = "logging";

constexpr int kProgressStep = 20;
constexpr std::array<qsizetype, 4> kVerificationGroupLengths{2, 4, 4, 6};

const QColor kBlack(0, 0, 0);
const QColor kGrey(128, 128, 128);
constexpr int kFieldBorderWidth = 1;

QString currentTime(const QString& pattern) {
    platform::gui::DateFormatter formatter;
    formatter.setDateFormat(pattern);
    return formatter.stringFromDate(QDateTime::currentDateTime());
}

// Queues a task that posts one "details" line with the controller as sender.
// Callable from any thread: the controller is only looked at on the main one.
void queueDetailsLine(QPointer<ViewController> controller, QString line) {
    platform::dispatchAsyncMain([controller, line = std::move(line)] {
        if (controller == nullptr) {
            return;
        }
        platform::NotificationCenter::defaultCenter().post(kDetailsNotification, controller.data(),
                                                           {{kLoggingKey, line.toStdString()}});
    });
}

// The close question; answers the alert's code of the pressed button.
int askToClose(QWidget* window) {
    platform::gui::Alert alert(window);
    alert.setMessageText(QStringLiteral("Sluiten"));
    alert.setInformativeText(
        QStringLiteral("Weet u zeker dat u het installatieproces wilt afbreken?"));
    alert.addButtonWithTitle(QStringLiteral("Nee"));
    alert.addButtonWithTitle(QStringLiteral("Ja"));
    alert.setAccessibilityFocused(alert.buttons().at(1));
    return alert.runModal();
}

constexpr int kAnswerNo = platform::gui::Alert::kAlertFirstButtonReturn;
constexpr int kAnswerYes = platform::gui::Alert::kAlertFirstButtonReturn + 1;

}  // namespace

namespace window_testing {
WindowState windowState() {
    return {usernrText, verificationnrText, detailsLog, detailsShown};
}
}  // namespace window_testing

ViewController::ViewController(QObject* parent) : QObject(parent) {}

ViewController::~ViewController() {
    for (const auto id : observers_) {
        platform::NotificationCenter::defaultCenter().removeObserver(id);
    }
}

// --- Life cycle -------------------------------------------------------------

void ViewController::awakeFromNib() {
    // The close question from the title bar depends on this link.
    platform::gui::setWindowDelegate(view()->window(), this);
    for (QPushButton* button : {startBtn(), closeBtn(), detailsBtn()}) {
        platform::gui::setTitleColor(button, kBlack);
    }
}

void ViewController::viewDidLoad() {
    // Observers first, so that a run started at once from the clipboard
    // already reaches the bar and the log.
    auto& centre = platform::NotificationCenter::defaultCenter();
    observers_.push_back(centre.addObserver(
        kUpdateNotification, nullptr, [this](const platform::Notification&) { updateProgress(); }));
    observers_.push_back(centre.addObserver(
        kDetailsNotification, nullptr,
        [this](const platform::Notification& notification) { detailsLogging(notification); }));

    // The return key in either field runs the same check as the start button.
    for (QLineEdit* field : {verificationnr(), usernr()}) {
        if (!platform::gui::setTargetAction(field, this, "checkValues")) {
            qWarning("ViewController: the field %s sends no action",
                     qPrintable(field->objectName()));
        }
    }

    // Cleared before start(), which keeps the codes of an accepted pair.
    usernrText = QString();
    verificationnrText = QString();

    platform::gui::setBorder(verificationnr(), kGrey, kFieldBorderWidth);
    platform::gui::setBorder(usernr(), kGrey, kFieldBorderWidth);

    // Queued before start(), so it is the log's first entry.
    queueDetailsLine(this, QStringLiteral("Besturingssysteem: mac OS") + QLatin1Char(' ') +
                               platform::gui::operatingSystemVersionString());

    start();
}

void ViewController::viewDidAppear() {
    // Each line edit is its own field editor here.
    platform::gui::setInsertionPointColor(verificationnr(), kBlack);
}

void ViewController::setRepresentedObject(const QVariant& representedObject) {
    representedObject_ = representedObject;
}

// --- Input form and clipboard pair ------------------------------------------

void ViewController::start() {
    if (getClipBoard()) {
        startGetClient();
        return;
    }
    view1()->setHidden(false);
    view2()->setHidden(true);
    view3()->setHidden(true);
    focusFirstFieldToFill();
}

void ViewController::focusFirstFieldToFill() {
    // The user number, unless only the verification code is still missing.
    const bool onlyCodeMissing = !usernr()->text().isEmpty() && verificationnr()->text().isEmpty();
    (onlyCodeMissing ? verificationnr() : usernr())->setFocus(Qt::OtherFocusReason);
}

bool ViewController::getClipBoard() {
    const std::optional<QString> text = platform::gui::pasteboard::stringForType();
    if (!text.has_value() || text->isEmpty()) {
        return false;
    }
    // Nothing is trimmed or upper-cased: the pieces count exactly as copied.
    const QStringList pieces = text->split(QLatin1Char('|'), Qt::KeepEmptyParts);
    if (pieces.size() != 2 || !checkUsernr(pieces.at(0))) {
        return false;
    }
    usernrText = pieces.at(0);
    if (!checkVerificationnr(pieces.at(1))) {
        return false;
    }
    verificationnrText = pieces.at(1);
    return true;
}

bool ViewController::checkUsernr(const QString& text) const {
    return text.size() == 14;
}

bool ViewController::checkVerificationnr(const QString& text) const {
    const QStringList groups = text.split(QLatin1Char('-'), Qt::KeepEmptyParts);
    if (groups.size() != static_cast<qsizetype>(kVerificationGroupLengths.size())) {
        return false;
    }
    for (std::size_t i = 0; i < kVerificationGroupLengths.size(); ++i) {
        if (groups.at(static_cast<qsizetype>(i)).size() != kVerificationGroupLengths.at(i)) {
            return false;
        }
    }
    return true;
}

void ViewController::controlTextDidChange(QObject* fieldEditor) {
    auto* field = qobject_cast<QLineEdit*>(fieldEditor);
    if (field == nullptr) {
        return;
    }
    const QString text = field->text();
    // Locale-independent: no Turkish dotted I, "ß" becomes "SS".
    const QString upper = text.toUpper();
    if (upper == text) {
        return;
    }
    // Upper case can be longer ("ß"), so a position moves to the end of the
    // upper-cased text before it: the cursor stays after what was typed.
    const auto mapped = [&text](int position) {
        return static_cast<int>(text.left(position).toUpper().size());
    };
    const int cursor = field->cursorPosition();
    const bool hasSelection = field->hasSelectedText();
    const int selectionStart = field->selectionStart();
    const int selectionEnd = field->selectionEnd();
    field->setText(upper);
    if (!hasSelection) {
        field->setCursorPosition(mapped(cursor));
        return;
    }
    const int start = mapped(selectionStart);
    const int end = mapped(selectionEnd);
    // setSelection leaves the cursor at its second end; keep it where it was.
    if (cursor == selectionStart) {
        field->setSelection(end, start - end);
    } else {
        field->setSelection(start, end - start);
    }
}

void ViewController::checkValues() {
    if (runUnderWay_) {
        return;
    }
    verificationnrText = verificationnr()->text();
    usernrText = usernr()->text();

    errorUser()->setHidden(true);
    errorVerifi()->setHidden(true);
    errorGeneral()->setHidden(true);

    if (usernrText.isEmpty()) {
        // Its text is the interface file's.
        errorUser()->setHidden(false);
    }
    if (verificationnrText.isEmpty()) {
        errorVerifi()->setText(QStringLiteral("Verificatiecode is een verplicht veld."));
        errorVerifi()->setHidden(false);
    }
    if (usernrText.isEmpty() || verificationnrText.isEmpty()) {
        return;
    }
    if (!checkVerificationnr(verificationnrText)) {
        errorVerifi()->setText(QStringLiteral("Foutieve verificatiecode opgegeven."));
        errorVerifi()->setHidden(false);
        return;
    }
    startGetClient();
}

void ViewController::AddRootBtn(QObject* /*sender*/) {
    checkValues();
}

// --- Certificate run and result view ----------------------------------------

void ViewController::startGetClient() {
    // Before the key pair is made: input events queued meanwhile find the run
    // under way.
    runUnderWay_ = true;
    startBtn()->setEnabled(false);
    const QPointer<ViewController> self(this);
    queueDetailsLine(self, QStringLiteral("Uw certificaat wordt opgehaald bij HAVIRO..."));
    platform::dispatchAsyncMain([self] {
        if (self == nullptr) {
            return;
        }
        self->view1()->setHidden(true);
        self->view2()->setHidden(false);
        self->view3()->setHidden(true);
    });
    // The bar is determinate by its range from the interface file and has no
    // animation of its own to start.
    updateProgress();
    // Makes the key pair and the request here, on the main thread, posts the
    // run's second "update" and returns once the post has started.
    RequestHelper::postClientRequest(usernrText.toStdString(), verificationnrText.toStdString(),
                                     clientRequestCompletion());
}

RequestHelper::CertificateRequestCompletion ViewController::clientRequestCompletion() {
    // Runs on the URL session's thread: only hands the result to the main
    // queue, where the controller may be looked at.
    return [self = QPointer<ViewController>(this)](bool success, std::string message) {
        platform::dispatchAsyncMain([self, result = requestResult(success, message)] {
            if (self != nullptr) {
                self->showRequestResult(result);
            }
        });
    };
}

RequestHelper::ConfirmationCompletion ViewController::finishRequestCompletion() {
    return [self = QPointer<ViewController>(this)](bool success) {
        // A failed confirmation is logged by the request service itself.
        if (success) {
            queueDetailsLine(self, QStringLiteral("Installatie succesvol afgerond"));
        }
    };
}

ViewController::RequestResult ViewController::requestResult(bool success,
                                                            const std::string& message) {
    RequestResult result;
    result.success = success;
    if (success) {
        return result;
    }
    // The time of day at which the result comes, a moment before it shows.
    result.failureText = QString::fromStdString(message) + QStringLiteral(" - ") +
                         currentTime(QStringLiteral("HH:mm:ss"));
    result.backToForm = message.find("S04") != std::string::npos;
    return result;
}

void ViewController::showRequestResult(const RequestResult& result) {
    runUnderWay_ = false;
    startBtn()->setEnabled(true);
    updateProgress();
    view2()->setHidden(true);
    view3()->setHidden(false);
    errorGeneral()->setText(QString());
    errorGeneral()->setHidden(true);
    errorInstall()->setText(QString());
    errorInstall()->setHidden(true);
    errorMessage()->setHidden(true);

    if (result.success) {
        queueDetailsLine(this, QStringLiteral("Uw certificaat is succesvol geïnstalleerd"));
        RequestHelper::postFinishRequest(verificationnrText.toStdString(),
                                         finishRequestCompletion());
        errorMessage()->setText(QStringLiteral("Certificaat succesvol geïnstalleerd."));
        errorMessage()->setHidden(false);
        return;
    }

    if (result.backToForm) {
        view1()->setHidden(false);
        view2()->setHidden(true);
        view3()->setHidden(true);
        errorGeneral()->setText(result.failureText);
        errorGeneral()->setHidden(false);
        focusFirstFieldToFill();
        return;
    }
    errorInstall()->setText(result.failureText);
    errorInstall()->setHidden(false);
    detailsBtn()->setHidden(false);
}

// --- Progress bar and details log -------------------------------------------

void ViewController::updateProgress() {
    // Queued also on the main thread: the step shows after the task that asked
    // for it.
    platform::dispatchAsyncMain([self = QPointer<ViewController>(this)] {
        if (self == nullptr) {
            return;
        }
        QProgressBar* bar = self->indicator();
        // A second run in the same process steps past the maximum; the bar
        // stays full (QProgressBar would ignore a value out of range).
        bar->setValue(std::min(bar->value() + kProgressStep, bar->maximum()));
    });
}

void ViewController::detailsLogging(const platform::Notification& notification) {
    const auto found = notification.userInfo.find(kLoggingKey);
    std::string line = found != notification.userInfo.end() ? found->second : std::string();
    platform::dispatchAsyncMain([line = std::move(line)] {
        // The time at which the entry is appended, not when it was posted.
        detailsLog = detailsLog + currentTime(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
                     QStringLiteral(" | ") + QString::fromStdString(line) + QLatin1Char('\n');
    });
}

void ViewController::ShowDetailsBtn(QObject* /*sender*/) {
    if (!detailsShown) {
        showDetails();
    } else {
        removeDetails();
    }
}

void ViewController::showDetails() {
    // The whole log as it stands, replacing an earlier showing's text, so
    // each entry is shown once.
    detailsView()->setPlainText(detailsLog);
    detailsView()->setReadOnly(true);
    detailsCopyBtn()->setHidden(false);
    detailsScrollView()->setHidden(false);
    detailsBtn()->setText(QStringLiteral("Verberg details"));
    detailsShown = true;
}

void ViewController::removeDetails() {
    detailsScrollView()->setHidden(true);
    detailsCopyBtn()->setHidden(true);
    detailsBtn()->setText(QStringLiteral("Toon details"));
    detailsShown = false;
}

void ViewController::copyDetected() {
    removeDetails();
}

void ViewController::DetailsCopyBtn(QObject* /*sender*/) {
    platform::gui::pasteboard::clearContents();
    platform::gui::pasteboard::setString(detailsLog);
}

// --- Close confirmation -----------------------------------------------------

void ViewController::showAlert() {
    if (askToClose(view()->window()) == kAnswerYes) {
        platform::gui::exitProcess(0);
    }
}

bool ViewController::windowShouldClose(QWidget* window) {
    return askToClose(window) != kAnswerNo;
}

void ViewController::CloseWindow(QObject* /*sender*/) {
    // Three tests, each reading the views as they are at that moment, after
    // any question before it has been answered.
    if (!view1()->isHidden()) {
        showAlert();
    }
    if (!view2()->isHidden()) {
        showAlert();
    }
    if (!view3()->isHidden()) {
        platform::gui::exitProcess(0);
    }
}
