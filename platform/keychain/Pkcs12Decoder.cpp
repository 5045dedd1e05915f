#include "platform/keychain/Pkcs12Decoder.h"

#include <secerr.h>

#include <cstdint>

#include "platform/keychain/Nickname.h"
#include "platform/keychain/NssStore.h"

namespace platform::keychain {
namespace {

// False when the bundle's outer DER SEQUENCE announces more bytes than there
// are. NSS's streaming decoder leaks its inner decoder when the input ends in
// the middle of the encrypted safes, so a bundle cut short is refused before
// NSS sees it. This checks the outer length only: a bundle whose outer length
// is right but whose inner safe is cut short still costs NSS a few bytes
// (refused all the same). An indefinite length (BER) is left to NSS.
bool announcedLengthIsPresent(std::string_view bytes) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    if (bytes.size() < 2 || byte(0) != 0x30) return true;  // not DER: NSS refuses it
    std::size_t header = 2;
    std::size_t length = byte(1);
    if (length == 0x80) return true;
    if (length > 0x80) {
        const std::size_t digits = length & 0x7F;
        if (digits > sizeof(std::uint32_t) || bytes.size() < 2 + digits) return false;
        length = 0;
        for (std::size_t i = 0; i < digits; ++i) length = (length << 8) | byte(2 + i);
        header += digits;
    }
    return length <= bytes.size() - header;
}

}  // namespace

Pkcs12Decoder::Pkcs12Decoder(PK11SlotInfo* slot, PasswordItem password)
    : slot_(slot), password_(std::move(password)) {
    passwordItem_.type = siBuffer;
    passwordItem_.data = password_.data();
    passwordItem_.len = static_cast<unsigned>(password_.size());
}

OSStatus Pkcs12Decoder::decode(std::string_view bytes) {
    if (!announcedLengthIsPresent(bytes)) return SEC_ERROR_BAD_DER;
    PORT_SetError(0);
    // No digest callbacks: the whole bundle is in memory.
    decoder_.reset(SEC_PKCS12DecoderStart(&passwordItem_, slot_, nullptr, nullptr, nullptr, nullptr,
                                          nullptr, nullptr));
    if (!decoder_) return lastNssStatus();
    // NSS takes a non-const pointer but only reads the buffer.
    auto* data = reinterpret_cast<unsigned char*>(const_cast<char*>(bytes.data()));
    if (SEC_PKCS12DecoderUpdate(decoder_.get(), data, bytes.size()) != SECSuccess) {
        return lastNssStatus();
    }
    if (SEC_PKCS12DecoderVerify(decoder_.get()) != SECSuccess) return lastNssStatus();
    return errSecSuccess;
}

OSStatus Pkcs12Decoder::certificates(std::vector<BundleCertificate>& out) {
    out.clear();
    if (SEC_PKCS12DecoderIterateInit(decoder_.get()) != SECSuccess) return lastNssStatus();
    const SEC_PKCS12DecoderItem* item = nullptr;
    while (SEC_PKCS12DecoderIterateNext(decoder_.get(), &item) == SECSuccess) {
        if (item->type != SEC_OID_PKCS12_V1_CERT_BAG_ID || item->der == nullptr) continue;
        out.push_back({{item->der->data, item->der->data + item->der->len}, item->hasKey != 0});
    }
    return errSecSuccess;
}

OSStatus Pkcs12Decoder::nameCertificates() {
    PORT_SetError(0);
    resetNicknameRequests();
    if (SEC_PKCS12DecoderValidateBags(decoder_.get(), nicknameForCertificate) != SECSuccess) {
        return lastNssStatus();
    }
    return errSecSuccess;
}

OSStatus Pkcs12Decoder::importIntoStore() {
    PORT_SetError(0);
    if (SEC_PKCS12DecoderImportBags(decoder_.get()) != SECSuccess) return lastNssStatus();
    return errSecSuccess;
}

}  // namespace platform::keychain
