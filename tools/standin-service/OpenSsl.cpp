/*
 * Implements the OpenSSL helpers: PEM text goes in and out through memory BIOs, and every failure
 * passes through fail, which turns OpenSSL's error queue into the exception message.
 */
#include "tools/standin-service/OpenSsl.h"

#include <openssl/err.h>
#include <openssl/pem.h>

#include <stdexcept>

namespace standin::ossl {
namespace {

std::string bioText(BIO* bio) {
    char* data = nullptr;
    // BIO_get_mem_data gives the length of what was written; the data has no terminator, so that
    // length bounds the copy.
    const long size = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<size_t>(size));
}

Bio memoryBio() {
    Bio bio(BIO_new(BIO_s_mem()));
    if (!bio) fail("BIO_new");
    return bio;
}

Bio readOnlyBio(const std::string& text) {
    // BIO_new_mem_buf reads the string in place, so text must outlive the BIO, as it does in each
    // caller here.
    Bio bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
    if (!bio) fail("BIO_new_mem_buf");
    return bio;
}

}  // namespace

void fail(const std::string& what) {
    std::string message = what + " failed";
    // Draining the queue keeps old errors out of the next message; each entry is cut to 255
    // characters.
    while (const unsigned long error = ERR_get_error()) {
        char text[256];
        ERR_error_string_n(error, text, sizeof text);
        message += "; ";
        message += text;
    }
    throw std::runtime_error(message);
}

std::string toPem(X509* certificate) {
    Bio bio = memoryBio();
    if (PEM_write_bio_X509(bio.get(), certificate) != 1) fail("PEM_write_bio_X509");
    return bioText(bio.get());
}

std::string toPem(EVP_PKEY* key) {
    Bio bio = memoryBio();
    // No cipher and no password, so the key is written unencrypted.
    if (PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1) {
        fail("PEM_write_bio_PrivateKey");
    }
    return bioText(bio.get());
}

std::vector<Certificate> certificatesFromPem(const std::string& pem) {
    Bio bio = readOnlyBio(pem);
    std::vector<Certificate> certificates;
    while (Certificate certificate{PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)}) {
        certificates.push_back(std::move(certificate));
    }
    // The loop ends on the "no start line" error that marks the end of input.
    ERR_clear_error();
    if (certificates.empty()) fail("PEM_read_bio_X509");
    return certificates;
}

Key keyFromPem(const std::string& pem) {
    Bio bio = readOnlyBio(pem);
    Key key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
    if (!key) fail("PEM_read_bio_PrivateKey");
    return key;
}

}  // namespace standin::ossl
