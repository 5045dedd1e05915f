#pragma once

#include <string>
#include <vector>

namespace service_testing {

// The nicknames of the certificates that NSS's own certutil lists as the
// user's (trust "u,u,u": a certificate with its private key) in the store.
std::vector<std::string> userCertificateNicknames(const std::string& storeLocation);

// certutil's listing of the store's private keys, each with the nickname of
// the certificate it belongs to.
std::string privateKeyListing(const std::string& storeLocation);

}  // namespace service_testing
