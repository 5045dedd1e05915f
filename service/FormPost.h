#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/UrlSession.h"

// The form post that both of the service's posts run: from the stored address
// to the started data task.
namespace service {

struct FormField {
    std::string name;
    std::string value;
};

// "name=value" pairs joined by "&", in the given order. Each value is
// form-encoded (every byte outside A-Z a-z 0-9 - . _ ~ as %XX), so that a value
// holding "&", "=" or "+" can neither add a field nor change one; the names
// are fixed and go out as they stand.
std::string formBody(const std::vector<FormField>& fields);

// Decodes `urlBase64`, builds the POST with the form's headers and body and
// starts a data task of the shared session with `handler`. `beforeStart` runs
// on the calling thread once the body is set, before the task is created.
// Returns at once; the task is not kept.
void formPost(std::string_view urlBase64, const std::vector<FormField>& fields,
              platform::DataTaskHandler handler, const std::function<void()>& beforeStart = {});

}  // namespace service
