#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace standin {

using FormFields = std::vector<std::pair<std::string, std::string>>;

// application/x-www-form-urlencoded as a web server reads it: split at "&",
// each piece at its first "=" (no "=": the whole piece is the name, the value
// empty), "+" as a blank, "%XX" as that byte. A "%" not followed by two hex
// digits stays as it is. Empty pieces are skipped.
FormFields decodeForm(std::string_view body);

// The value of the first field called `name`, or "" when there is none.
std::string formField(const FormFields& fields, const std::string& name);

}  // namespace standin
