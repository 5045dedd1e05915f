// The certificate loader, fed what a web service could put between the
// certificate tags: load from Base64, then export the public key and build the
// chain. The chain is built against the system store and a small test CA
// (data/fuzz-ca.pem), so that certificates issued by it reach the signature
// checks of chain building.
//
// Input: one mode byte, then the payload.
//   mode 0: the payload is the certificate text as it stands (Base64 with its
//           layout characters, or anything else);
//   mode 1: the payload is DER, sent as Base64 in 64-character lines with
//           CR LF ends, as the web service sends it;
//   mode 2: the payload is DER, sent as Base64 with "&#13;" and LF line ends.
// Modes 1 and 2 let mutations reach the DER parser instead of mostly breaking
// the Base64 around it.
#include <openssl/x509.h>
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/core/Text.h"
#include "platform/crypto/Certificate.h"

namespace {

std::string inLines(std::string_view base64, std::string_view lineEnd) {
    std::string text;
    for (std::size_t at = 0; at < base64.size(); at += 64) {
        text += base64.substr(at, 64);
        text += lineEnd;
    }
    return text;
}

[[noreturn]] void broken(const char* what) {
    std::fprintf(stderr, "broken promise of the certificate reader: %s\n", what);
    abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("CERTIFICAAT_INSTALLER_CA_FILE", FUZZ_DATA_DIR "/fuzz-ca.pem", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view payload(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string text;
    switch (data[0] % 3) {
        case 0:
            text = payload;
            break;
        case 1:
            text = inLines(platform::text::base64Encode(payload), "\r\n");
            break;
        default:
            text = inLines(platform::text::base64Encode(payload), "&#13;\n");
            break;
    }

    platform::Certificate certificate;
    const bool loaded = certificate.loadFromBase64(text);
    if (loaded != certificate.lastCallSucceeded()) broken("load result and success report differ");
    if (!loaded) {
        if (certificate.get() != nullptr) broken("a failed load left a certificate");
        if (certificate.errorText().empty()) broken("a failed load without an error text");
        return 0;
    }

    const auto publicKey = certificate.exportPublicKey();
    if (certificate.lastCallSucceeded() && (!publicKey || publicKey->keyType().empty())) {
        broken("public-key export succeeded without a key type");
    }
    const auto chain = certificate.buildChain();
    if (certificate.lastCallSucceeded()) {
        if (!chain || chain->empty()) broken("chain built without certificates");
        if (X509_cmp(chain->front().get(), certificate.get()) != 0) {
            broken("the chain does not start with the loaded certificate");
        }
    } else if (certificate.errorText().empty()) {
        broken("a failed chain step without an error text");
    }
    return 0;
}
