#pragma once

#include <string>
#include <string_view>

namespace service {

// The certificate request as it goes into the form: the PEM text without its
// marker lines and CR LF line ends, i.e. the bare Base64 of the DER. Only CR LF
// is matched, as the request writer produces it; percent-encoding is left to
// the form body, so that nothing is encoded twice.
std::string bareRequestText(std::string_view pem);

}  // namespace service
