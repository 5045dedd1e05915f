#pragma once

#include <string_view>
#include <vector>

#include "platform/keychain/NssOwnership.h"
#include "platform/keychain/PasswordItem.h"
#include "platform/keychain/Pkcs12Import.h"

namespace platform::keychain {

// One certificate of a bundle.
struct BundleCertificate {
    std::vector<unsigned char> der;
    bool hasKey = false;  // the bundle's private key belongs to it: a leaf
};

// NSS's in-memory PKCS#12 decoder for one import into `slot`, step by step:
// decode (MAC and password checked, bags decrypted), then name the
// certificates, then write them and the key to the store.
class Pkcs12Decoder {
public:
    Pkcs12Decoder(PK11SlotInfo* slot, PasswordItem password);
    Pkcs12Decoder(const Pkcs12Decoder&) = delete;
    Pkcs12Decoder& operator=(const Pkcs12Decoder&) = delete;

    [[nodiscard]] OSStatus decode(std::string_view bytes);
    // The bundle's certificates in bundle order; after decode().
    [[nodiscard]] OSStatus certificates(std::vector<BundleCertificate>& out);
    // Gives each certificate without a friendly name its nickname.
    [[nodiscard]] OSStatus nameCertificates();
    [[nodiscard]] OSStatus importIntoStore();

private:
    PK11SlotInfo* slot_;
    // NSS keeps a pointer to this item, not a copy, and reads it again while
    // it imports the shrouded key: declared before the decoder, so it
    // outlives it.
    PasswordItem password_;
    SECItem passwordItem_{};
    UniqueDecoder decoder_;
};

}  // namespace platform::keychain
