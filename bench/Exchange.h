#pragma once

#include <string>
#include <utility>
#include <vector>

namespace bench {

using FormFields = std::vector<std::pair<std::string, std::string>>;

// One form post through the tool's shared URL session to `path` on the
// service host, waited for. Throws std::runtime_error on a transport error or
// a status other than 200; returns the reply.
std::string postForm(const std::string& path, const FormFields& fields);

// The text between the reply's certificate tags; throws when there is none.
std::string certificateTextOf(const std::string& reply);

}  // namespace bench
