#pragma once

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QString>
#include <QVariant>
#include <QWidget>

#include "platform/core/NotificationCenter.h"
#include "platform/gui/MessageView.h"
#include "platform/gui/WindowDelegate.h"
#include "service/RequestHelper.h"

// The controller of the installer's main window: the form, the progress view
// and the result view, the details log and the close question. The interface
// file makes it (by the class name "ViewController"), hands it the window's
// central widget through setView() and connects the outlets through their
// setters; then the platform sends awakeFromNib, viewDidLoad and
// viewDidAppear. Everything here runs on the main (GUI) thread, except the two
// notification observers and the request service's completions, which only
// queue work to the main queue.
class ViewController : public QObject, public platform::gui::WindowDelegate {
    Q_OBJECT
public:
    explicit ViewController(QObject* parent = nullptr);
    ~ViewController() override;
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    // The view the controller manages (the main window's central widget).
    Q_INVOKABLE void setView(QWidget* view) { view_ = view; }
    QWidget* view() const { return view_; }

    // Life-cycle events, sent by the platform in this order.
    Q_INVOKABLE void awakeFromNib();
    Q_INVOKABLE void viewDidLoad();
    Q_INVOKABLE void viewDidAppear();
    void setRepresentedObject(const QVariant& representedObject);
    QVariant representedObject() const { return representedObject_; }

    // Outlets: non-owning; a getter answers nullptr once its control is gone.
    QLineEdit* verificationnr() const { return verificationnr_; }
    Q_INVOKABLE void setVerificationnr(QLineEdit* control) { verificationnr_ = control; }
    QLineEdit* usernr() const { return usernr_; }
    Q_INVOKABLE void setUsernr(QLineEdit* control) { usernr_ = control; }
    QWidget* view1() const { return view1_; }
    Q_INVOKABLE void setView1(QWidget* control) { view1_ = control; }
    QWidget* view2() const { return view2_; }
    Q_INVOKABLE void setView2(QWidget* control) { view2_ = control; }
    QWidget* view3() const { return view3_; }
    Q_INVOKABLE void setView3(QWidget* control) { view3_ = control; }
    QLabel* errorMessage() const { return errorMessage_; }
    Q_INVOKABLE void setErrorMessage(QLabel* control) { errorMessage_ = control; }
    QProgressBar* indicator() const { return indicator_; }
    Q_INVOKABLE void setIndicator(QProgressBar* control) { indicator_ = control; }
    QLabel* errorVerifi() const { return errorVerifi_; }
    Q_INVOKABLE void setErrorVerifi(QLabel* control) { errorVerifi_ = control; }
    QLabel* errorUser() const { return errorUser_; }
    Q_INVOKABLE void setErrorUser(QLabel* control) { errorUser_ = control; }
    platform::gui::MessageView* errorInstall() const { return errorInstall_; }
    Q_INVOKABLE void setErrorInstall(platform::gui::MessageView* control) {
        errorInstall_ = control;
    }
    platform::gui::MessageView* errorGeneral() const { return errorGeneral_; }
    Q_INVOKABLE void setErrorGeneral(platform::gui::MessageView* control) {
        errorGeneral_ = control;
    }
    QFrame* detailsScrollView() const { return detailsScrollView_; }
    Q_INVOKABLE void setDetailsScrollView(QFrame* control) { detailsScrollView_ = control; }
    QPushButton* detailsCopyBtn() const { return detailsCopyBtn_; }
    Q_INVOKABLE void setDetailsCopyBtn(QPushButton* control) { detailsCopyBtn_ = control; }
    QPlainTextEdit* detailsView() const { return detailsView_; }
    Q_INVOKABLE void setDetailsView(QPlainTextEdit* control) { detailsView_ = control; }
    QPushButton* startBtn() const { return startBtn_; }
    Q_INVOKABLE void setStartBtn(QPushButton* control) { startBtn_ = control; }
    QPushButton* closeBtn() const { return closeBtn_; }
    Q_INVOKABLE void setCloseBtn(QPushButton* control) { closeBtn_ = control; }
    QPushButton* detailsBtn() const { return detailsBtn_; }
    Q_INVOKABLE void setDetailsBtn(QPushButton* control) { detailsBtn_ = control; }

    // Start: a well-formed clipboard pair starts a run at once, else the form.
    void start();
    [[nodiscard]] bool getClipBoard();
    // Whenever the form is shown: the keyboard focus to where the user types.
    void focusFirstFieldToFill();
    // A user number as the clipboard pair needs it: 14 UTF-16 code units.
    [[nodiscard]] bool checkUsernr(const QString& text) const;
    // Four groups of 2, 4, 4 and 6 code units joined by "-", any characters.
    [[nodiscard]] bool checkVerificationnr(const QString& text) const;

    // One certificate run with the codes the window holds.
    void startGetClient();
    RequestHelper::CertificateRequestCompletion clientRequestCompletion();
    RequestHelper::ConfirmationCompletion finishRequestCompletion();
    // What the run's result task shows. Made on the URL session's thread: a
    // message may be megabytes long, and even copying it would hold the
    // window for a noticeable time.
    struct RequestResult {
        bool success = false;
        // The message with the time of day appended; empty after a success.
        QString failureText;
        // The message contains "S04": the form comes back.
        bool backToForm = false;
    };
    static RequestResult requestResult(bool success, const std::string& message);
    // The run's result task, on the main queue.
    void showRequestResult(const RequestResult& result);

    // Progress bar and details log. The observers may run on any thread.
    void updateProgress();
    void detailsLogging(const platform::Notification& notification);
    void showDetails();
    void copyDetected();
    void removeDetails();

    // Close question.
    void showAlert();
    bool windowShouldClose(QWidget* window) override;

public slots:
    // Text-field delegate: upper-cases the field's text at each change.
    void controlTextDidChange(QObject* fieldEditor);
    // The form check; the action of both text fields and of the start button.
    void checkValues();

    // Control actions of the interface file; the sender is ignored.
    void AddRootBtn(QObject* sender);
    void CloseWindow(QObject* sender);
    void ShowDetailsBtn(QObject* sender);
    void DetailsCopyBtn(QObject* sender);

private:
    QPointer<QWidget> view_;
    QVariant representedObject_;

    QPointer<QLineEdit> verificationnr_;
    QPointer<QLineEdit> usernr_;
    QPointer<QWidget> view1_;
    QPointer<QWidget> view2_;
    QPointer<QWidget> view3_;
    QPointer<QLabel> errorMessage_;
    QPointer<QProgressBar> indicator_;
    QPointer<QLabel> errorVerifi_;
    QPointer<QLabel> errorUser_;
    QPointer<platform::gui::MessageView> errorInstall_;
    QPointer<platform::gui::MessageView> errorGeneral_;
    QPointer<QFrame> detailsScrollView_;
    QPointer<QPushButton> detailsCopyBtn_;
    QPointer<QPlainTextEdit> detailsView_;
    QPointer<QPushButton> startBtn_;
    QPointer<QPushButton> closeBtn_;
    QPointer<QPushButton> detailsBtn_;

    // From the start of a run until its result is shown: the form takes no
    // second start meanwhile (a second Return or click already queued when
    // the first started the run would make a second key pair and request).
    bool runUnderWay_ = false;

    // The notification centre holds handlers, not weak references: they are
    // withdrawn when the controller goes.
    std::vector<platform::NotificationCenter::ObserverId> observers_;
};
