/*
 * Deleters that pass each NSS object to its matching release function, and unique_ptr aliases
 * built on them. An owner frees its object once when it leaves scope, and a null owner frees
 * nothing.
 */
#pragma once

#include <cert.h>
#include <keyhi.h>
#include <p12.h>
#include <pk11pub.h>
#include <secitem.h>

#include <memory>

// Owners for the NSS objects the import creates, each freed by the library's
// own function.
namespace platform::keychain {

struct CertificateFree {
    void operator()(CERTCertificate* cert) const { CERT_DestroyCertificate(cert); }
};
struct SlotFree {
    void operator()(PK11SlotInfo* slot) const { PK11_FreeSlot(slot); }
};
struct DecoderFree {
    void operator()(SEC_PKCS12DecoderContext* decoder) const { SEC_PKCS12DecoderFinish(decoder); }
};
struct PublicKeyFree {
    void operator()(SECKEYPublicKey* key) const { SECKEY_DestroyPublicKey(key); }
};
struct PrivateKeyFree {
    void operator()(SECKEYPrivateKey* key) const { SECKEY_DestroyPrivateKey(key); }
};
// For text NSS allocates with its PORT allocator, such as the common name the nickname code gets
// from CERT_GetCommonName.
struct PortFree {
    void operator()(char* text) const { PORT_Free(text); }
};

using UniqueCertificate = std::unique_ptr<CERTCertificate, CertificateFree>;
using UniqueSlot = std::unique_ptr<PK11SlotInfo, SlotFree>;
using UniqueDecoder = std::unique_ptr<SEC_PKCS12DecoderContext, DecoderFree>;
using UniquePublicKey = std::unique_ptr<SECKEYPublicKey, PublicKeyFree>;
using UniquePrivateKey = std::unique_ptr<SECKEYPrivateKey, PrivateKeyFree>;
using UniquePortText = std::unique_ptr<char, PortFree>;

}  // namespace platform::keychain
