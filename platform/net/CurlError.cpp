/*
 * Turns a failed curl transfer into a URLError holding a kind, curl's numeric code and a Dutch
 * sentence for the user. The transfer's own abort flags are tested before the code, because curl
 * reports such aborts with generic codes. The switch then sorts codes into kinds. A verification
 * failure is split by the TLS verify result into a host-name mismatch or an untrusted chain. SSL
 * setup failures and unrecognised codes append curl's detail text in parentheses.
 */
#include "platform/net/CurlError.h"

#include <openssl/x509_vfy.h>

namespace platform::net_detail {
namespace {

URLError make(URLErrorKind kind, CURLcode code, std::string description) {
    return URLError{kind, static_cast<int>(code), std::move(description)};
}

// Uses curl's error-buffer text, or curl_easy_strerror when that buffer is empty, so "X." becomes
// "X. (detail)".
std::string withDetail(const std::string& sentence, const TransferFailure& failure) {
    const std::string detail =
        failure.detail.empty() ? std::string(curl_easy_strerror(failure.code)) : failure.detail;
    return sentence + " (" + detail + ")";
}

// curl checks the host name itself once OpenSSL has accepted the chain and
// then reports X509_V_ERR_UNSPECIFIED (curl 7.88) or leaves X509_V_OK; when
// OpenSSL checks it, X509_V_ERR_HOSTNAME_MISMATCH. Any other result is a
// chain OpenSSL refused.
bool isHostNameMismatch(long verifyResult) {
    return verifyResult == X509_V_OK || verifyResult == X509_V_ERR_UNSPECIFIED ||
           verifyResult == X509_V_ERR_HOSTNAME_MISMATCH;
}

}  // namespace

URLError badUrlError() {
    return make(URLErrorKind::BadURL, CURLE_URL_MALFORMAT, "Het adres van de server is ongeldig.");
}

// Builds a failure with no abort flags, verify result 0 and empty detail. A
// CURLE_PEER_FAILED_VERIFICATION passed this way is therefore treated as a host-name mismatch.
URLError urlErrorFor(CURLcode code) {
    TransferFailure failure;
    failure.code = code;
    return urlErrorFor(failure);
}

URLError urlErrorFor(const TransferFailure& failure) {
    const CURLcode code = failure.code;
    // Our own aborts first: curl only sees a callback that said "stop".
    if (failure.idleTimedOut || code == CURLE_OPERATION_TIMEDOUT) {
        return make(URLErrorKind::TimedOut, code,
                    "Er is een time-out opgetreden: de server heeft te lang niet gereageerd.");
    }
    // Checked before the switch because the refused write surfaces only as curl's write error,
    // which would otherwise reach the default case.
    if (failure.replyTooLarge) {
        return make(URLErrorKind::DataLengthExceedsMaximum, code,
                    "Het antwoord van de server is te groot (meer dan 16 MB).");
    }
    switch (code) {
        case CURLE_URL_MALFORMAT:
            return badUrlError();
        // Transfers allow only https, so an address with another scheme ends here and is treated
        // as a bad address.
        case CURLE_UNSUPPORTED_PROTOCOL:
            return make(URLErrorKind::BadURL, code,
                        "Het adres van de server gebruikt geen beveiligde verbinding (https).");
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return make(URLErrorKind::CannotFindHost, code,
                        "De server met de opgegeven naam kan niet worden gevonden.");
        case CURLE_COULDNT_CONNECT:
            return make(URLErrorKind::CannotConnectToHost, code,
                        "De server weigert de verbinding of is niet bereikbaar.");
        case CURLE_GOT_NOTHING:
        // Each of these means the connection broke after it was made, before a complete reply
        // arrived.
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_PARTIAL_FILE:
            return make(URLErrorKind::NetworkConnectionLost, code,
                        "De netwerkverbinding met de server is verbroken.");
        case CURLE_PEER_FAILED_VERIFICATION:
            // A verify result of -1, which the caller sets when it could not be read, matches none
            // of the three values and is reported as an untrusted chain.
            if (isHostNameMismatch(failure.tlsVerifyResult)) {
                return make(URLErrorKind::ServerCertificateHostMismatch, code,
                            "Het certificaat van de server is uitgegeven voor een andere server.");
            }
            return make(URLErrorKind::ServerCertificateUntrusted, code,
                        "Het certificaat van de server wordt niet vertrouwd: het is niet "
                        "uitgegeven door een bekende certificeringsinstantie of niet meer geldig.");
        // These codes say little by themselves, so curl's detail text is appended to the sentence.
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_SHUTDOWN_FAILED:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_ENGINE_SETFAILED:
        case CURLE_SSL_ENGINE_INITFAILED:
        case CURLE_USE_SSL_FAILED:
            return make(
                URLErrorKind::SecureConnectionFailed, code,
                withDetail("Er kan geen beveiligde verbinding met de server worden gemaakt.",
                           failure));
        // Any other code, including an abort through a callback when neither flag is set, gets the
        // generic kind with the detail text.
        default:
            return make(URLErrorKind::Other, code,
                        withDetail("Er is een onverwachte fout opgetreden in de verbinding met de "
                                   "server.",
                                   failure));
    }
}

}  // namespace platform::net_detail
