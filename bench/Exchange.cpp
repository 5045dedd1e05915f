/*
 * Sends a URL-encoded form to the service host through the shared URL session and blocks on a
 * future until the session's completion sets the promise. Every failed check throws
 * std::runtime_error. certificateTextOf cuts the certificate out of a reply by its tags.
 */
#include "bench/Exchange.h"

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>

#include "platform/core/Text.h"
#include "platform/net/UrlSession.h"

namespace bench {

std::string postForm(const std::string& path, const FormFields& fields) {
    std::string body;
    // Fields keep their given order and only values are encoded, e.g. {{a,1},{b,2}} gives a=1&b=2.
    for (const auto& [name, value] : fields) {
        if (!body.empty()) body += '&';
        body += name + "=" + platform::text::formUrlEncode(value);
    }
    platform::URLRequest request =
        platform::URLRequest::requestWithURL(std::string("https://") + SERVICE_HOST + path,
                                             platform::kURLRequestUseProtocolCachePolicy, 60.0);
    request.setHTTPMethod("POST");
    request.setValue("application/x-www-form-urlencoded", "Content-Type");
    request.setValue(SERVICE_HOST, "Host");
    // The length is measured before the body is moved into the request.
    request.setValue(std::to_string(body.size()), "Content-Length");
    request.setHTTPBody(std::move(body));

    struct Result {
        std::optional<std::string> data;
        std::optional<platform::URLResponse> response;
        std::optional<platform::URLError> error;
    };
    // The promise is shared with the completion, so it stays valid if the completion runs after
    // the timeout has thrown here.
    auto promise = std::make_shared<std::promise<Result>>();
    std::future<Result> future = promise->get_future();
    platform::URLSession::sharedSession()
        .dataTaskWithRequest(std::move(request),
                             [promise](const std::optional<std::string>& data,
                                       const std::optional<platform::URLResponse>& response,
                                       const std::optional<platform::URLError>& error) {
                                 promise->set_value({data, response, error});
                             })
        ->resume();
    if (future.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        throw std::runtime_error("no answer from the stand-in within 30 s");
    }
    const Result result = future.get();
    if (result.error)
        throw std::runtime_error("post failed: " + result.error->localizedDescription);
    // A missing response counts as a failure; a 200 without data returns an empty string.
    if (!result.response || result.response->statusCode != 200) {
        throw std::runtime_error("post answered with a status other than 200");
    }
    return result.data.value_or("");
}

std::string certificateTextOf(const std::string& reply) {
    const std::string open = "<Base64Certificate>";
    const std::size_t start = reply.find(open);
    const std::size_t end = reply.find("</Base64Certificate>");
    // The first of each tag is used; the error quotes at most 200 characters of the reply.
    if (start == std::string::npos || end == std::string::npos || end < start) {
        throw std::runtime_error("no certificate in the reply: " + reply.substr(0, 200));
    }
    // E.g. start 5 and end 30 give the 6 characters from index 24, just past the 19-character
    // opening tag.
    return reply.substr(start + open.size(), end - start - open.size());
}

}  // namespace bench
