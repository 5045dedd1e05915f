/*
 * Reports to the web service that the certificate was installed. postFinishRequest posts the
 * verification code, a subject built from the imported label and the date read from that label.
 * The handler runs on the session's thread and turns the outcome into a details line and the
 * completion's success flag. It relies on certificateLabel as storeClientPfx left it; an absent
 * label leaves the CN empty.
 */
#include <string>
#include <utility>

#include "platform/core/SystemLog.h"
#include "service/FormPost.h"
#include "service/Notifications.h"
#include "service/RequestHelper.h"
#include "service/ServiceConstants.h"

void RequestHelper::postFinishRequest(const std::string& verificationnr,
                                      ConfirmationCompletion completion) {
    // The character before the last "=" is the digit zero: the web service's
    // subject format, kept as it is.
    const std::string subject =
        "E=noreply, CN=" + certificateLabel.value_or(std::string()) + ", OU=, 0=";
    // Empty when there is no label, when the label has fewer than three hyphen-separated pieces or
    // when the date piece is under seven units; the field then goes out empty.
    const std::string validUntil = getDateOfCertificate();
    service::formPost(
        service::finishUrlBase64,
        {{"verificatiecode", verificationnr},
         {"certificaatSubject", subject},
         {"certificaatGeldigTot", validUntil}},
        [completion = std::move(completion)](const std::optional<std::string>& data,
                                             const std::optional<platform::URLResponse>& response,
                                             const std::optional<platform::URLError>& error) {
            finishRequestResponseHandler(completion, data, response, error);
        });
}

void RequestHelper::finishRequestResponseHandler(
    const ConfirmationCompletion& completion, const std::optional<std::string>& /*data*/,
    const std::optional<platform::URLResponse>& response,
    const std::optional<platform::URLError>& error) {
    if (error) {
        service::queueDetails("Er kan geen verbinding worden gemaakt met de server (2): " +
                              error->localizedDescription);
        platform::systemLog("Error session: " + error->localizedDescription);
        completion(false);
        return;
    }
    // Any reply counts: the web service's status is logged, never judged.
    completion(true);
    // Logged only after the completion has run; a missing response logs 0.
    platform::systemLog("Response code: " + std::to_string(response ? response->statusCode : 0));
}
