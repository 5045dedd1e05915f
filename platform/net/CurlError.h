#pragma once

#include <curl/curl.h>

#include <string>

#include "platform/net/UrlSession.h"

namespace platform::net_detail {

// What is known about a failed transfer once curl has given up on it.
struct TransferFailure {
    CURLcode code = CURLE_OK;
    bool idleTimedOut = false;   // our progress callback aborted it
    bool replyTooLarge = false;  // our write callback refused more bytes
    long tlsVerifyResult = 0;    // CURLINFO_SSL_VERIFYRESULT (X509_V_OK when the chain was fine)
    std::string detail;          // curl's own text (CURLOPT_ERRORBUFFER), may be empty
};

// The error the task's handler gets, with a Dutch sentence for the user.
URLError urlErrorFor(const TransferFailure& failure);
// The same for a failure known by its code alone.
URLError urlErrorFor(CURLcode code);

// The error for a task whose request had no address.
URLError badUrlError();

}  // namespace platform::net_detail
