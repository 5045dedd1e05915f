/*
 * Runs one issuance through the platform's own calls: key, signed request, request post, PKCS#12
 * bundle, import into a fresh store, confirmation post. Each step runs inside timed(), which adds
 * to that step's Samples only when record is set. require() turns a failed call into a
 * runtime_error that ends the round. Results flow forward: the key into the request and the
 * bundle, the reply's certificate into the bundle, and the imported label into the confirmation.
 */
#include "bench/FloorSteps.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/Codes.h"
#include "bench/Exchange.h"
#include "platform/core/Settings.h"
#include "platform/core/Text.h"
#include "platform/crypto/Certificate.h"
#include "platform/crypto/CertificateRequestWriter.h"
#include "platform/crypto/Pkcs12Bundle.h"
#include "platform/crypto/RsaKeyPairGenerator.h"
#include "platform/keychain/Pkcs12Import.h"

namespace bench {
namespace {

void require(bool condition, const std::string& what) {
    if (!condition) throw std::runtime_error("floor step failed: " + what);
}

// The request's PEM as one line of bare Base64.
std::string bareBase64(const std::string& pem) {
    // Removes both request markers and every CRLF pair, which joins the Base64 body into one line.
    std::string text = platform::text::replaceAll(pem, "-----BEGIN CERTIFICATE REQUEST-----", "");
    text = platform::text::replaceAll(text, "-----END CERTIFICATE REQUEST-----", "");
    return platform::text::replaceAll(text, "\r\n", "");
}

template <typename Step>
auto timed(Samples& samples, bool record, Step&& step) {
    const auto start = Clock::now();
    // The result is returned whether or not it is recorded, so unrecorded rounds still run every
    // step.
    auto result = step();
    if (record) samples.add(Clock::now() - start);
    return result;
}

}  // namespace

void floorRound(BenchEnvironment& environment, FloorSamples& samples, bool record) {
    const std::string passphrase = platform::settings::bundlePassphrase();
    platform::RsaKeyPairGenerator generator;
    const std::shared_ptr<platform::PrivateKey> key = timed(samples.keyGeneration, record, [&] {
        require(generator.generate(2048), generator.errorText());
        return generator.exportPrivateKey();
    });
    // Checked outside the timer, so a null key stops the round before any request is signed.
    require(key != nullptr, "no private key");

    platform::CertificateRequestWriter writer;
    writer.setCommonName("CommonName");
    const std::string pem = timed(samples.requestSigning, record, [&] {
        std::string text = writer.writeRequest(key.get());
        require(writer.lastCallSucceeded(), writer.errorText());
        return text;
    });

    const std::string reply = timed(samples.requestPost, record, [&] {
        return postForm(standin::kRequestPath,
                        {{"verificatiecode", kVerificationCode},
                         {"gebruikersnummer", kUserNumber},
                         {"base64CertificateSigningRequest", bareBase64(pem)}});
    });
    // Extracted outside the timers, so tag parsing counts toward neither the post nor the bundle.
    const std::string certificateText = certificateTextOf(reply);

    const std::string bundleBytes = timed(samples.bundle, record, [&] {
        platform::Certificate certificate;
        require(certificate.loadFromBase64(certificateText), certificate.errorText());
        (void)certificate.exportPublicKey();
        // The exported public key is discarded; only whether the call succeeded is checked.
        require(certificate.lastCallSucceeded(), certificate.errorText());
        const auto chain = certificate.buildChain();
        require(certificate.lastCallSucceeded(), certificate.errorText());
        platform::Pkcs12Bundle bundle;
        require(bundle.addPrivateKey(key.get(), chain.get()), bundle.errorText());
        std::optional<std::string> bytes = bundle.bytes(passphrase);
        require(bytes.has_value(), bundle.errorText());
        return *bytes;
    });

    // Made before the import timer starts and kept alive until the round ends.
    const auto store = environment.freshStore();
    const std::string label = timed(samples.import, record, [&] {
        std::vector<platform::ImportedItem> items;
        const platform::OSStatus status = platform::SecPKCS12Import(
            bundleBytes, {{platform::kSecImportExportPassphrase, passphrase}}, items);
        require(status == platform::errSecSuccess && !items.empty(),
                platform::importStatusText(status));
        // Only the first imported item's label is used, and it becomes the CN in the
        // confirmation's subject.
        return items.front()[platform::kSecImportItemLabel];
    });

    (void)timed(samples.confirmationPost, record, [&] {
        // The reply is discarded; only postForm's throw on an error or a non-200 status matters.
        return postForm(standin::kFinishPath,
                        {{"verificatiecode", kVerificationCode},
                         {"certificaatSubject", "E=noreply, CN=" + label + ", OU=, 0="},
                         {"certificaatGeldigTot", "01-01-2030"}});
    });
}

}  // namespace bench
