#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/crypto/Certificate.h"
#include "platform/crypto/PrivateKey.h"
#include "tests/crypto/TestPki.h"
#include "tests/support/TempDir.h"

namespace crypto_test {

// The identity a bundle carries: an RSA leaf "Jansen" under an issuing CA under
// a root, the chain leaf first.
class Pkcs12Fixture : public ::testing::Test {
protected:
    void SetUp() override;

    std::filesystem::path bundleFile() const { return dir_.path() / "bundle.p12"; }
    // MD5 of the leaf's PKCS#1 RSAPublicKey DER, computed by the openssl tool
    // from the certificate alone, as `openssl pkcs12 -info` prints it.
    std::string independentLocalKeyId();

    testing_support::TempDir dir_;
    std::shared_ptr<platform::PrivateKey> rootKey_, intermediateKey_, leafKey_;
    std::shared_ptr<X509> root_, intermediate_, leaf_;
    platform::CertificateChain chain_;
};

}  // namespace crypto_test
