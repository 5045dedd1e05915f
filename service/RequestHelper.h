#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/crypto/Certificate.h"
#include "platform/crypto/Pkcs12Bundle.h"
#include "platform/crypto/PrivateKey.h"
#include "platform/net/UrlSession.h"

// The certificate request service: class-level operations only. It reports
// progress ("update") and details-log lines ("details", user info "logging")
// on the default notification centre, with RequestHelper::sender() as sender,
// and its results through completion callbacks.
class RequestHelper {
public:
    RequestHelper() = delete;

    using CertificateRequestCompletion = std::function<void(bool success, std::string message)>;
    using ConfirmationCompletion = std::function<void(bool success)>;

    // The notifications' sender: stands for the class itself.
    static const void* sender();

    // Certificate request and reply.
    static void postClientRequest(const std::string& usernr, const std::string& verificationnr,
                                  CertificateRequestCompletion completion);
    static void clientRequestResponseHandler(const CertificateRequestCompletion& completion,
                                             const std::optional<std::string>& data,
                                             const std::optional<platform::URLResponse>& response,
                                             const std::optional<platform::URLError>& error);
    static std::string responseToCert(const std::optional<std::string>& reply);
    static std::string base64Decode(const std::string& base64);

    // Key pair and certificate signing request.
    static std::string base64CsrCreate();

    // Bundle and keychain import.
    static bool convertToPfx(const std::string& certificateText);
    static bool storeClientPfx();

    // Installation confirmation.
    static void postFinishRequest(const std::string& verificationnr,
                                  ConfirmationCompletion completion);
    static void finishRequestResponseHandler(const ConfirmationCompletion& completion,
                                             const std::optional<std::string>& data,
                                             const std::optional<platform::URLResponse>& response,
                                             const std::optional<platform::URLError>& error);
    static std::string getDateOfCertificate();

    // Process-wide state, without locks. The main thread writes the key and
    // clears the label before it starts a post; the URL session's thread reads
    // the key and writes the certificate, the bundle and the label while it
    // handles the reply; the main thread reads the label again only after the
    // completion has handed the result over through the main queue.
    //
    // certificateLabel: absent at start, the empty text from the start of
    // each request, the import's label after a successful import (absent again
    // when the imported item carries none).
    static inline std::optional<std::string> certificateLabel;
    static inline std::shared_ptr<platform::PrivateKey> clientPrivateKey;
    static inline std::shared_ptr<platform::Certificate> clientCertificate;
    static inline std::shared_ptr<platform::Pkcs12Bundle> clientPfx;
};
