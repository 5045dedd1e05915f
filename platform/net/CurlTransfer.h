#pragma once

#include <curl/curl.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "platform/net/CurlError.h"
#include "platform/net/UrlSession.h"

namespace platform::net_detail {

struct CurlEasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct CurlSlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;
using CurlSlist = std::unique_ptr<curl_slist, CurlSlistDeleter>;

// One exchange: the easy handle made from a URLRequest, the reply collected
// so far and the handler that gets the outcome. Lives on the session thread.
class CurlTransfer {
public:
    CurlTransfer(URLRequest request, DataTaskHandler handler);
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;

    // Sets the handle up. On failure the error is what the handler must get.
    [[nodiscard]] std::optional<URLError> prepare();
    CURL* easy() const { return easy_.get(); }

    // Hands the outcome to the handler. Called once, after the handle has
    // left the multi handle (or was never added to it).
    void complete(CURLcode code);
    void fail(const URLError& error);

private:
    static size_t onData(char* bytes, size_t size, size_t count, void* self);
    static size_t onHeader(char* bytes, size_t size, size_t count, void* self);
    static int onProgress(void* self, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal,
                          curl_off_t ulNow);
    [[nodiscard]] CURLcode setOptions();
    [[nodiscard]] bool appendHeader(const std::string& line);

    URLRequest request_;
    DataTaskHandler handler_;
    CurlEasy easy_;
    CurlSlist headers_;
    CurlSlist connectTo_;
    std::string caFile_;
    std::string connectToEntry_;
    std::string reply_;
    char errorText_[CURL_ERROR_SIZE] = {};

    std::chrono::milliseconds idleLimit_;
    std::chrono::steady_clock::time_point lastActivity_;
    curl_off_t lastCounts_[4] = {0, 0, 0, 0};
    bool idleTimedOut_ = false;
    bool replyTooLarge_ = false;
};

}  // namespace platform::net_detail
