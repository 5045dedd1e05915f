/*
 * Builds requests: requestWithURL fills a fresh request whose method stays GET, and setValue keeps
 * one entry per header name.
 */
#include <strings.h>

#include "platform/net/UrlSession.h"

namespace platform {

URLRequest URLRequest::requestWithURL(std::string url, int cachePolicy, double timeoutInterval) {
    URLRequest request;
    request.url_ = std::move(url);
    request.cachePolicy_ = cachePolicy;
    request.timeoutInterval_ = timeoutInterval;
    return request;
}

void URLRequest::setValue(const std::string& value, const std::string& field) {
    for (auto& [name, existing] : headers_) {
        // Header names are case-insensitive (RFC 9110, 5.1): "host" replaces "Host".
        if (strcasecmp(name.c_str(), field.c_str()) == 0) {
            // The name keeps the spelling first set; only the value changes, and the header keeps
            // its place in the order.
            existing = value;
            return;
        }
    }
    headers_.emplace_back(field, value);
}

}  // namespace platform
