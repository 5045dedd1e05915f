#pragma once

#include <string>

namespace service_testing {

// What the tests compare of a certificate the stand-in issued, read with
// OpenSSL independently of the service's own code.
struct IssuedCertificate {
    std::string commonName;
    std::string base64Der;   // one line, no breaks
    std::string expiryDate;  // notAfter as DD-MM-YYYY
};

// Fails the current test (and returns an empty result) when `pem` is no
// certificate.
IssuedCertificate readIssuedCertificate(const std::string& pem);

// The certificate text the service got, without the breaks and "&#13;"
// references a reply may carry between its lines.
std::string withoutLineBreaks(const std::string& text);

}  // namespace service_testing
