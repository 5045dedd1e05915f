/*
 * Checks two failing paths from a received certificate to a stored client identity, by setting
 * RequestHelper's static state (key, bundle, certificate, label) directly and then calling
 * convertToPfx and storeClientPfx. The fixture gives each test a temporary NSS store, named
 * through CERTIFICAAT_INSTALLER_STORE, plus recorders for system log lines and user notices.
 * Notices are posted to the main queue, so they are checked only after drainMainQueue has run the
 * test loop. Each test compares what was replaced, what was logged and which notices appeared, and
 * the first test also checks that the store holds no user certificate afterwards.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/MainQueue.h"
#include "service/RequestHelper.h"
#include "tests/service/ServiceObservers.h"
#include "tests/service/StoreContents.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempNssDatabase.h"

namespace {

using service_testing::NotificationRecorder;
using service_testing::SystemLogRecorder;

// Members are built in declaration order: store must exist before storeSetting reads its location.
class CertificateInstall : public ::testing::Test {
protected:
    platform::TestMainLoop loop;
    testing_support::TempNssDatabase store;
    testing_support::ScopedEnv storeSetting{"CERTIFICAAT_INSTALLER_STORE", store.location()};
    SystemLogRecorder log;
    NotificationRecorder notes;
};

// A real, self-signed certificate as Base64 DER, made by the openssl tool.
std::string selfSignedCertificateText() {
    // `base64 -w0` yields the DER as one unwrapped line; the status shows whether the openssl
    // pipeline ran.
    int status = 0;
    const std::string text = testing_support::runCommand(
        "openssl req -x509 -newkey rsa:2048 -nodes -keyout /dev/null -subj /CN=Fremd -days 2 "
        "-outform DER 2>/dev/null | base64 -w0",
        &status);
    EXPECT_EQ(status, 0);
    // A lower bound that catches empty or cut-off output from the pipeline.
    EXPECT_GT(text.size(), 500U);
    return text;
}

TEST_F(CertificateInstall, WithoutAKeyTheBundleFailsAndNothingIsStored) {
    const std::string certificate = selfSignedCertificateText();
    // No private key, so the bundle step has nothing to pair with the certificate and must fail.
    RequestHelper::clientPrivateKey.reset();  // no key pair made in this process
    const auto previousBundle = std::make_shared<platform::Pkcs12Bundle>();
    RequestHelper::clientPfx = previousBundle;

    EXPECT_FALSE(RequestHelper::convertToPfx(certificate));
    ASSERT_NE(RequestHelper::clientPfx, previousBundle) << "a new bundle replaces the old one";
    const std::string bundleError = RequestHelper::clientPfx->errorText();
    EXPECT_FALSE(bundleError.empty());
    const std::vector<std::string> lines = log.lines();
    // Exactly two lines: the key type first, then the new bundle's own error text.
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_EQ(lines[0].rfind("key type = ", 0), 0U) << lines[0];
    EXPECT_EQ(lines[1], bundleError) << "the bundle's error, not the certificate's";
    service_testing::drainMainQueue(loop);
    EXPECT_EQ(notes.detailsLines(),
              std::vector<std::string>{"Kan geen certificaat maken (4): " + bundleError});

    // The failed bundle yields no bytes; the import refuses them.
    log.clear();
    notes.clear();
    RequestHelper::certificateLabel = "";
    EXPECT_FALSE(RequestHelper::storeClientPfx());
    EXPECT_EQ(RequestHelper::certificateLabel, std::optional<std::string>(""));
    EXPECT_EQ(log.lines(), std::vector<std::string>{"Import failed: -1 no bundle bytes; store: " +
                                                    store.dir().string()});
    service_testing::drainMainQueue(loop);
    EXPECT_EQ(notes.detailsLines(),
              (std::vector<std::string>{"Kan certificaat niet opslaan",
                                        "Het ontvangen certificaat kon niet worden verwerkt."}));
    // Every notice from both failures was delivered on the main thread and came from the service.
    for (const auto& note : notes.seen()) {
        EXPECT_TRUE(note.onMainThread);
        EXPECT_TRUE(note.fromService);
    }
    EXPECT_TRUE(service_testing::userCertificateNicknames(store.location()).empty());
}

// Text that is not a certificate: convertToPfx still swaps in a new certificate object carrying
// the error, but stops before the bundle step.
TEST_F(CertificateInstall, AnUnreadableCertificateOnlyLogsItsError) {
    const auto previousBundle = std::make_shared<platform::Pkcs12Bundle>();
    RequestHelper::clientPfx = previousBundle;
    const auto previousCertificate = RequestHelper::clientCertificate;

    EXPECT_FALSE(RequestHelper::convertToPfx("S04: dit is geen certificaat"));
    ASSERT_NE(RequestHelper::clientCertificate, nullptr);
    EXPECT_NE(RequestHelper::clientCertificate, previousCertificate);
    EXPECT_EQ(RequestHelper::clientPfx, previousBundle) << "the bundle step was never reached";
    EXPECT_EQ(log.lines(), std::vector<std::string>{RequestHelper::clientCertificate->errorText()});
    service_testing::drainMainQueue(loop);
    // No notice here: only the certificate's error line is logged.
    EXPECT_TRUE(notes.seen().empty()) << "the caller's general line reports a failed load";
}

}  // namespace
