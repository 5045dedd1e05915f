#include <memory>
#include <string>

#include "platform/core/MainQueue.h"
#include "platform/core/SystemLog.h"
#include "platform/crypto/CertificateRequestWriter.h"
#include "platform/crypto/RsaKeyPairGenerator.h"
#include "service/Notifications.h"
#include "service/RequestHelper.h"

std::string RequestHelper::base64CsrCreate() {
    platform::RsaKeyPairGenerator generator;
    if (!generator.generate(2048)) {
        // The previous run's key stays: a failed generation replaces nothing.
        platform::systemLog(generator.errorText());
        return {};
    }
    clientPrivateKey = generator.exportPrivateKey();

    auto writer = std::make_shared<platform::CertificateRequestWriter>();
    writer->setCommonName("CommonName");
    std::string pem = writer->writeRequest(clientPrivateKey.get());
    if (!writer->lastCallSucceeded()) {
        platform::systemLog(writer->errorText());
        // The writer lives on in the task, which reads its error text on the
        // main queue; nothing calls the writer in between.
        platform::dispatchAsyncMain([writer] {
            service::postDetails("Kan geen certificaat maken: " + writer->errorText());
        });
        return {};
    }
    // The request is public: it holds the public key only.
    platform::systemLog(pem);
    return pem;
}
