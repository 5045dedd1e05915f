#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/SystemLog.h"
#include "platform/core/Text.h"
#include "service/FormPost.h"
#include "service/Notifications.h"
#include "service/RequestHelper.h"
#include "service/RequestText.h"
#include "service/ServiceConstants.h"

namespace service {

std::string bareRequestText(std::string_view pem) {
    using platform::text::replaceAll;
    std::string text = replaceAll(pem, "\r\n-----END CERTIFICATE REQUEST-----\r\n", "");
    text = replaceAll(text, "-----BEGIN CERTIFICATE REQUEST-----\r\n", "");
    return replaceAll(text, "\r\n", "");
}

namespace {

// The text between the first `open` tag and the first `close` tag after it,
// provided no second `open` comes between them; the empty text when `open` is
// there without such a `close`; nullopt when `open` is not there at all.
std::optional<std::string> betweenTags(const std::string& text, std::string_view open,
                                       std::string_view close) {
    const std::vector<std::string> afterOpen = platform::text::split(text, open);
    if (afterOpen.size() < 2) return std::nullopt;
    const std::vector<std::string> beforeClose = platform::text::split(afterOpen[1], close);
    if (beforeClose.size() < 2) return std::string();
    return beforeClose[0];
}

constexpr const char* kStatusFailureMessage =
    "Fout bij het installeren van het certificaat. Mogelijk heeft u te weinig rechten. Neem "
    "contact op met uw systeembeheerder. (C07)";

// Anything shorter, counted in UTF-16 code units, is taken for the web
// service's message rather than a certificate.
constexpr std::size_t kMinimumCertificateLength = 500;

}  // namespace
}  // namespace service

std::string RequestHelper::base64Decode(const std::string& base64) {
    // Only the two built-in addresses are ever decoded; anything else gives the
    // empty text, whose post then fails as a bad address.
    const std::optional<std::string> bytes = platform::text::base64Decode(base64);
    if (!bytes) return {};
    return platform::text::utf8Text(*bytes).value_or(std::string());
}

std::string RequestHelper::responseToCert(const std::optional<std::string>& reply) {
    if (!reply) return {};
    // The error tags count only when the reply holds no certificate tag at all.
    if (auto certificate =
            service::betweenTags(*reply, "<Base64Certificate>", "</Base64Certificate>")) {
        return *certificate;
    }
    return service::betweenTags(*reply, "<Foutbericht>", "</Foutbericht>").value_or(std::string());
}

void RequestHelper::postClientRequest(const std::string& usernr, const std::string& verificationnr,
                                      CertificateRequestCompletion completion) {
    certificateLabel = std::string();
    const std::string requestText = service::bareRequestText(base64CsrCreate());
    // The web service expects the verification code first, unlike the
    // arguments' order.
    service::formPost(
        service::requestUrlBase64,
        {{"verificatiecode", verificationnr},
         {"gebruikersnummer", usernr},
         {"base64CertificateSigningRequest", requestText}},
        [completion = std::move(completion)](const std::optional<std::string>& data,
                                             const std::optional<platform::URLResponse>& response,
                                             const std::optional<platform::URLError>& error) {
            clientRequestResponseHandler(completion, data, response, error);
        },
        [] { service::postUpdate(); });
}

void RequestHelper::clientRequestResponseHandler(
    const CertificateRequestCompletion& completion, const std::optional<std::string>& data,
    const std::optional<platform::URLResponse>& response,
    const std::optional<platform::URLError>& error) {
    service::queueUpdate();
    const std::optional<std::string> reply =
        data ? platform::text::utf8Text(*data) : std::optional<std::string>();

    if (error) {
        service::queueDetails("Er kan geen verbinding worden gemaakt met de server: " +
                              error->localizedDescription);
        platform::systemLog("Error session: " + error->localizedDescription);
        completion(false, error->localizedDescription);
        return;
    }
    // The session hands over a response whenever there is no error; a missing
    // one is taken as no status at all, and the reply decides.
    const std::int64_t statusCode = response ? response->statusCode : 0;
    if (statusCode >= 300) {
        service::queueDetails("Fout bij het installeren van het certificaat");
        completion(false, service::kStatusFailureMessage);
        return;
    }

    std::string extracted = responseToCert(reply);
    if (extracted.empty()) {
        service::queueDetails("Onbekende fout bij het installeren van het certificaat");
        platform::systemLog("Client certificate not installed: reason unknown");
        completion(false, std::string());
        return;
    }
    if (platform::text::utf16Length(extracted) < service::kMinimumCertificateLength) {
        service::queueDetails("Onbekende fout (lengte) bij het installeren van het certificaat");
        platform::systemLog("Response false: " + extracted);
        completion(false, std::move(extracted));
        return;
    }

    platform::systemLog("Response true: " + extracted);
    if (convertToPfx(extracted) && storeClientPfx()) {
        service::queueUpdate();
        completion(true, std::move(extracted));
    } else {
        service::queueDetails("Uw certificaat kon niet worden geïnstalleerd.");
        completion(false, std::move(extracted));
    }
}
