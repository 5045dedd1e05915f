#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/MainQueue.h"
#include "platform/core/SystemLog.h"
#include "platform/keychain/ImportFailure.h"
#include "platform/keychain/Pkcs12Import.h"
#include "service/Notifications.h"
#include "service/RequestHelper.h"
#include "service/ServiceConstants.h"

namespace {

// Queues a details line whose error text is read on the main queue, from the
// object that failed. The task holds that object itself, so a later request
// replacing the process-wide variable cannot change the line.
template <typename Failed>
void queueErrorLine(const char* prefix, std::shared_ptr<Failed> failed) {
    platform::dispatchAsyncMain([prefix, failed = std::move(failed)] {
        service::postDetails(std::string(prefix) + " " + failed->errorText());
    });
}

// One line holding every entry of an imported item. The import's items carry
// labels and identifiers only, never key material.
std::string describeItem(const platform::ImportedItem& item) {
    std::string line = "{";
    const char* separator = "";
    for (const auto& [key, value] : item) {
        line += separator + key + " = " + value;
        separator = "; ";
    }
    return line + "}";
}

}  // namespace

bool RequestHelper::convertToPfx(const std::string& certificateText) {
    clientCertificate = std::make_shared<platform::Certificate>();
    if (!clientCertificate->loadFromBase64(certificateText)) {
        // Reported to the user only by the caller's general line.
        platform::systemLog(clientCertificate->errorText());
        return false;
    }

    const std::shared_ptr<platform::PublicKey> publicKey = clientCertificate->exportPublicKey();
    if (!clientCertificate->lastCallSucceeded()) {
        platform::systemLog(clientCertificate->errorText());
        queueErrorLine("Kan geen certificaat maken (2):", clientCertificate);
        return false;
    }
    platform::systemLog("key type = " + (publicKey ? publicKey->keyType() : std::string()));

    const std::shared_ptr<platform::CertificateChain> chain = clientCertificate->buildChain();
    if (!clientCertificate->lastCallSucceeded()) {
        platform::systemLog(clientCertificate->errorText());
        queueErrorLine("Kan geen certificaat maken (3):", clientCertificate);
        return false;
    }

    clientPfx = std::make_shared<platform::Pkcs12Bundle>();
    // Refused for a missing key and for a certificate issued to another key:
    // the store would otherwise hold an identity whose key does not fit.
    if (!clientPfx->addPrivateKey(clientPrivateKey.get(), chain.get())) {
        platform::systemLog(clientPfx->errorText());
        queueErrorLine("Kan geen certificaat maken (4):", clientPfx);
        return false;
    }
    platform::systemLog("Success.");
    return true;
}

bool RequestHelper::storeClientPfx() {
    const std::string passphrase = service::bundleKeyphrase();
    // Not tested here: the import refuses missing bytes with a status of its own.
    const std::optional<std::string> bytes =
        clientPfx ? clientPfx->bytes(passphrase) : std::optional<std::string>();
    const platform::ImportOptions options{{platform::kSecImportExportPassphrase, passphrase}};
    std::vector<platform::ImportedItem> items;
    const platform::OSStatus status = platform::SecPKCS12Import(bytes, options, items);
    if (status != platform::errSecSuccess || items.empty()) {
        // The general line stays first; the cause follows it so that the user
        // knows what to change before trying again.
        const platform::ImportFailureReport failure = platform::explainImportFailure(status);
        platform::systemLog(failure.logLine);
        service::queueDetails("Kan certificaat niet opslaan");
        service::queueDetails(failure.userLine);
        return false;
    }

    const platform::ImportedItem& first = items.front();
    platform::systemLog(describeItem(first));
    const auto label = first.find(platform::kSecImportItemLabel);
    if (label != first.end()) {
        platform::systemLog(label->second);
        certificateLabel = label->second;
    } else {
        platform::systemLog("(no label)");
        certificateLabel.reset();
    }
    return true;
}
