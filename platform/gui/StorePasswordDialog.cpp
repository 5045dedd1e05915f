#include "platform/gui/StorePasswordDialog.h"

#include <string.h>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/core/ProcessEnding.h"

namespace platform::gui {
namespace {

constexpr std::chrono::milliseconds kEndingPoll(50);

// The answer the import's thread waits for; given once, by whichever comes
// first: the dialog's answer or the dialog going away.
class PendingAnswer {
public:
    void give(std::optional<SecretText> answer) {
        const std::lock_guard<std::mutex> guard(lock_);
        if (done_) return;
        password_ = std::move(answer);
        done_ = true;
        answered_.notify_all();
    }

    // Gives up when the program ends meanwhile: nobody answers after the
    // event loop has gone.
    std::optional<SecretText> wait() {
        std::unique_lock<std::mutex> guard(lock_);
        while (!answered_.wait_for(guard, kEndingPoll, [this] { return done_; })) {
            if (processIsEnding()) return std::nullopt;
        }
        return std::move(password_);
    }

private:
    std::mutex lock_;
    std::condition_variable answered_;
    bool done_ = false;
    std::optional<SecretText> password_;
};

QLabel* plainLabel(const QString& text, const char* name) {
    auto* label = new QLabel(text);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);  // the folder name comes from outside
    label->setWordWrap(true);
    return label;
}

// The typed text, straight into the secret's own buffer. QLineEdit keeps its
// own copy until it is cleared; that copy is freed, not wiped: Qt offers no
// way to reach it.
SecretText takePassword(QLineEdit& field) {
    QByteArray utf8 = field.text().toUtf8();
    SecretText password(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    explicit_bzero(utf8.data(), static_cast<std::size_t>(utf8.size()));
    field.clear();
    return password;
}

void showDialog(const QPointer<QWidget>& window, const StorePasswordQuestion& question,
                const std::shared_ptr<PendingAnswer>& pending) {
    auto* dialog = new QDialog(window.data());
    dialog->setObjectName(QStringLiteral("storePasswordDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    dialog->setWindowTitle(QStringLiteral("Wachtwoord certificaatopslag"));
    dialog->setMinimumWidth(420);  // room for a store's folder name

    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(plainLabel(
        QStringLiteral("De certificaatopslag %1 is beveiligd met een wachtwoord. Geef het "
                       "wachtwoord van de certificaatopslag om uw certificaat op te slaan.")
            .arg(QString::fromStdString(question.store)),
        "storePasswordText"));
    if (question.previousWasWrong) {
        layout->addWidget(
            plainLabel(QStringLiteral("Het wachtwoord is onjuist."), "storePasswordWrong"));
    }
    auto* field = new QLineEdit;
    field->setObjectName(QStringLiteral("storePassword"));
    field->setEchoMode(QLineEdit::Password);
    layout->addWidget(field);
    auto* buttons = new QDialogButtonBox;
    buttons->addButton(QStringLiteral("Annuleren"), QDialogButtonBox::RejectRole);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);

    QObject::connect(dialog, &QDialog::finished, dialog, [field, pending](int result) {
        if (result == QDialog::Accepted) {
            pending->give(takePassword(*field));
        } else {
            field->clear();
            pending->give(std::nullopt);
        }
    });
    QObject::connect(dialog, &QObject::destroyed, [pending] { pending->give(std::nullopt); });
    // open(), not exec(): no nested event loop for the queued work of the run.
    dialog->open();
    field->setFocus();
}

}  // namespace

std::optional<SecretText> askStorePasswordInDialog(const QPointer<QWidget>& window,
                                                   const StorePasswordQuestion& question) {
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr || QThread::currentThread() == application->thread()) {
        return std::nullopt;
    }
    auto pending = std::make_shared<PendingAnswer>();
    QMetaObject::invokeMethod(
        application, [window, question, pending] { showDialog(window, question, pending); },
        Qt::QueuedConnection);
    return pending->wait();
}

}  // namespace platform::gui
