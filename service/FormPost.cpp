/*
 * Runs the service's form posts: formBody joins the encoded fields, and formPost sets method,
 * headers and body on a request for the decoded address before handing it to the shared session.
 */
#include "service/FormPost.h"

#include <string>
#include <utility>

#include "platform/core/Text.h"
#include "service/RequestHelper.h"
#include "service/ServiceConstants.h"

namespace service {

std::string formBody(const std::vector<FormField>& fields) {
    std::string body;
    for (const FormField& field : fields) {
        // The separator goes before every field but the first, so an empty list gives the empty
        // body and never a trailing "&".
        if (!body.empty()) body += '&';
        body += field.name;
        body += '=';
        body += platform::text::formUrlEncode(field.value);
    }
    return body;
}

void formPost(std::string_view urlBase64, const std::vector<FormField>& fields,
              platform::DataTaskHandler handler, const std::function<void()>& beforeStart) {
    const std::string url = RequestHelper::base64Decode(std::string(urlBase64));
    platform::URLRequest request = platform::URLRequest::requestWithURL(
        url, platform::kURLRequestUseProtocolCachePolicy, 60.0);
    request.setHTTPMethod("POST");
    request.setValue("application/x-www-form-urlencoded", "Content-Type");
    request.setValue(std::string(serviceHost), "Host");
    std::string body = formBody(fields);
    // Taken from the encoded body before it moves into the request, after which its size is no
    // longer read.
    request.setValue(std::to_string(body.size()), "Content-Length");
    request.setHTTPBody(std::move(body));
    if (beforeStart) beforeStart();
    platform::URLSession::sharedSession()
        .dataTaskWithRequest(std::move(request), std::move(handler))
        ->resume();
}

}  // namespace service
