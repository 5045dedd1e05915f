#pragma once

#include <string>

#include "PrivateKey.h"

namespace platform {

// PKCS#10 certificate-request writer: version 0, a subject of one UTF8String
// common name, no attributes, signed with SHA-256 with RSA. writeRequest()
// returns PEM with CR LF line ends and 64-character Base64 lines.
class CertificateRequestWriter {
public:
    void setCommonName(std::string commonName);
    // An empty key, a key other than RSA or an empty common name: failure.
    // Judge the result by lastCallSucceeded().
    std::string writeRequest(const PrivateKey* key);

    bool lastCallSucceeded() const { return succeeded_; }
    const std::string& errorText() const { return errorText_; }

private:
    std::string commonName_;
    bool succeeded_ = false;
    std::string errorText_;
};

}  // namespace platform
