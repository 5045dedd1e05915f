#include "platform/net/CurlTransfer.h"

#include <strings.h>

#include <algorithm>
#include <cmath>

#include "platform/core/ProcessEnding.h"
#include "platform/core/Settings.h"

namespace platform::net_detail {
namespace {

// The hashed folder: OpenSSL looks up only the issuer it needs, where parsing
// the whole bundle file would cost every new handle about 20 ms.
constexpr const char* kSystemCaFolder = "/etc/ssl/certs";

bool hasHeader(const URLRequest& request, const char* name) {
    return std::any_of(
        request.headers().begin(), request.headers().end(),
        [name](const auto& header) { return strcasecmp(header.first.c_str(), name) == 0; });
}

std::chrono::milliseconds idleLimitFor(double seconds) {
    return std::chrono::milliseconds(std::max<long long>(1, std::llround(seconds * 1000.0)));
}

}  // namespace

CurlTransfer::CurlTransfer(URLRequest request, DataTaskHandler handler)
    : request_(std::move(request)),
      handler_(std::move(handler)),
      idleLimit_(idleLimitFor(request_.timeoutInterval())) {}

std::optional<URLError> CurlTransfer::prepare() {
    if (request_.url().empty()) return badUrlError();
    easy_.reset(curl_easy_init());
    if (!easy_) return urlErrorFor(CURLE_OUT_OF_MEMORY);
    const CURLcode code = setOptions();
    if (code != CURLE_OK) return urlErrorFor(TransferFailure{code, false, false, 0, errorText_});
    lastActivity_ = std::chrono::steady_clock::now();
    return std::nullopt;
}

bool CurlTransfer::appendHeader(const std::string& line) {
    curl_slist* grown = curl_slist_append(headers_.get(), line.c_str());
    if (grown == nullptr) return false;
    (void)headers_.release();  // `grown` is the same list, now one longer
    headers_.reset(grown);
    return true;
}

CURLcode CurlTransfer::setOptions() {
    CURL* h = easy_.get();
    CURLcode code = CURLE_OK;
    auto set = [&](CURLoption option, auto value) {
        if (code == CURLE_OK) code = curl_easy_setopt(h, option, value);
    };

    set(CURLOPT_ERRORBUFFER, errorText_);
    set(CURLOPT_PRIVATE, this);
    // Worker thread: no SIGALRM-based resolver time-outs.
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_URL, request_.url().c_str());
    // The certificate service speaks HTTPS only; a redirect is handed to the
    // caller as it is, never followed.
    set(CURLOPT_PROTOCOLS_STR, "https");
    set(CURLOPT_REDIR_PROTOCOLS_STR, "https");
    set(CURLOPT_FOLLOWLOCATION, 0L);
    // HTTP/1.1 keeps the headers on the wire exactly as set; HTTP/2 would turn
    // "Host" into ":authority".
    set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));

    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    set(CURLOPT_CAPATH, kSystemCaFolder);
    caFile_ = settings::caFile();
    // nullptr also keeps curl from parsing its default bundle file.
    set(CURLOPT_CAINFO, caFile_.empty() ? nullptr : caFile_.c_str());

    const std::string connectTo = settings::connectTo();
    if (!connectTo.empty()) {
        // Every host and port goes to the local address; the URL, the Host
        // header and the certificate's host-name check stay the real host's.
        connectToEntry_ = "::" + connectTo;
        connectTo_.reset(curl_slist_append(nullptr, connectToEntry_.c_str()));
        if (!connectTo_) return CURLE_OUT_OF_MEMORY;
        set(CURLOPT_CONNECT_TO, connectTo_.get());
        // A proxy from the environment must not carry this traffic away.
        set(CURLOPT_NOPROXY, "*");
    }

    if (request_.method() == "GET" && request_.body().empty()) {
        set(CURLOPT_HTTPGET, 1L);
    } else {
        set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request_.body().size()));
        set(CURLOPT_POSTFIELDS, request_.body().data());
        if (request_.method() != "POST") set(CURLOPT_CUSTOMREQUEST, request_.method().c_str());
    }

    for (const auto& [name, value] : request_.headers()) {
        // "Name;" is curl's way to send a header with an empty value.
        if (!appendHeader(value.empty() ? name + ";" : name + ": " + value)) {
            return CURLE_OUT_OF_MEMORY;
        }
    }
    // Headers curl would add on its own: "Name:" suppresses them, so only what
    // the caller set goes out (Host and Content-Length curl writes only when
    // the caller did not).
    for (const char* added : {"Expect", "Accept", "Content-Type"}) {
        if (!hasHeader(request_, added) && !appendHeader(std::string(added) + ":")) {
            return CURLE_OUT_OF_MEMORY;
        }
    }
    set(CURLOPT_HTTPHEADER, headers_.get());

    set(CURLOPT_WRITEFUNCTION, &CurlTransfer::onData);
    set(CURLOPT_WRITEDATA, this);
    set(CURLOPT_HEADERFUNCTION, &CurlTransfer::onHeader);
    set(CURLOPT_HEADERDATA, this);
    set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(idleLimit_.count()));
    set(CURLOPT_NOPROGRESS, 0L);
    set(CURLOPT_XFERINFOFUNCTION, &CurlTransfer::onProgress);
    set(CURLOPT_XFERINFODATA, this);
    return code;
}

size_t CurlTransfer::onData(char* bytes, size_t size, size_t count, void* self) {
    auto* transfer = static_cast<CurlTransfer*>(self);
    const size_t n = size * count;
    if (n > kMaximumResponseSize - transfer->reply_.size()) {
        transfer->replyTooLarge_ = true;
        return 0;  // anything but n makes curl fail with CURLE_WRITE_ERROR
    }
    transfer->reply_.append(bytes, n);
    return n;
}

size_t CurlTransfer::onHeader(char*, size_t size, size_t count, void* self) {
    // Header lines are data from the server too, though the progress counts
    // hold body bytes only.
    static_cast<CurlTransfer*>(self)->lastActivity_ = std::chrono::steady_clock::now();
    return size * count;
}

int CurlTransfer::onProgress(void* self, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal,
                             curl_off_t ulNow) {
    // The program is ending: the exchange is abandoned at once.
    if (processIsEnding()) return 1;
    // An idle time-out, not a limit on the whole exchange: any movement of the
    // byte counts starts the interval anew. (CURLOPT_LOW_SPEED_* averages over
    // seconds and fires late; CURLOPT_TIMEOUT would cut off slow large replies.)
    auto* transfer = static_cast<CurlTransfer*>(self);
    const curl_off_t counts[4] = {dlTotal, dlNow, ulTotal, ulNow};
    const auto now = std::chrono::steady_clock::now();
    if (!std::equal(std::begin(counts), std::end(counts), std::begin(transfer->lastCounts_))) {
        std::copy(std::begin(counts), std::end(counts), std::begin(transfer->lastCounts_));
        transfer->lastActivity_ = now;
        return 0;
    }
    if (now - transfer->lastActivity_ >= transfer->idleLimit_) {
        transfer->idleTimedOut_ = true;
        return 1;
    }
    return 0;
}

void CurlTransfer::complete(CURLcode code) {
    if (code != CURLE_OK) {
        long verifyResult = 0;
        if (curl_easy_getinfo(easy_.get(), CURLINFO_SSL_VERIFYRESULT, &verifyResult) != CURLE_OK) {
            verifyResult = -1;  // unknown: report it as an untrusted chain
        }
        fail(urlErrorFor(
            TransferFailure{code, idleTimedOut_, replyTooLarge_, verifyResult, errorText_}));
        return;
    }
    long status = 0;
    if (curl_easy_getinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &status) != CURLE_OK) {
        fail(urlErrorFor(TransferFailure{CURLE_BAD_FUNCTION_ARGUMENT, false, false, 0, ""}));
        return;
    }
    handler_(std::move(reply_), URLResponse{status}, std::nullopt);
}

void CurlTransfer::fail(const URLError& error) {
    handler_(std::nullopt, std::nullopt, error);
}

}  // namespace platform::net_detail
