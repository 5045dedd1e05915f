#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/MainQueue.h"
#include "platform/core/Text.h"
#include "platform/crypto/PrivateKey.h"
#include "service/RequestHelper.h"
#include "service/RequestText.h"
#include "tests/service/ServiceObservers.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"
#include "tests/support/TempNssDatabase.h"

namespace {

using service_testing::NotificationRecorder;
using service_testing::SystemLogRecorder;
using testing_support::runCommand;

// The request's PEM as the web service's form relies on it: marker lines,
// Base64 lines of 64 characters (the last 1 to 64), every line ending CR LF.
void expectRequestPem(const std::string& pem) {
    const std::vector<std::string> lines = platform::text::split(pem, "\r\n");
    ASSERT_GE(lines.size(), 4U) << pem;
    EXPECT_EQ(lines.front(), "-----BEGIN CERTIFICATE REQUEST-----");
    EXPECT_EQ(lines[lines.size() - 2], "-----END CERTIFICATE REQUEST-----");
    EXPECT_EQ(lines.back(), "") << "nothing may follow the last CR LF";
    for (std::size_t i = 1; i + 2 < lines.size(); ++i) {
        const std::size_t width = lines[i].size();
        if (i + 3 < lines.size()) {
            EXPECT_EQ(width, 64U) << "line " << i;
        } else {
            EXPECT_TRUE(width >= 1 && width <= 64) << "last Base64 line " << i;
        }
    }
    EXPECT_TRUE(platform::text::base64Decode(service::bareRequestText(pem)).has_value())
        << "the bare request text must be canonical Base64";
}

TEST(KeyPair, EachRequestReplacesTheKeyAndSignsWithIt) {
    platform::TestMainLoop loop;
    SystemLogRecorder log;
    NotificationRecorder notes;

    const std::string first = RequestHelper::base64CsrCreate();
    const std::weak_ptr<platform::PrivateKey> firstKey = RequestHelper::clientPrivateKey;
    ASSERT_FALSE(firstKey.expired());
    const std::string second = RequestHelper::base64CsrCreate();

    expectRequestPem(first);
    expectRequestPem(second);
    EXPECT_NE(first, second);
    EXPECT_TRUE(firstKey.expired()) << "the first run's key must be released";
    ASSERT_NE(RequestHelper::clientPrivateKey, nullptr);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{first, second}));
    service_testing::drainMainQueue(loop);
    EXPECT_TRUE(notes.seen().empty()) << "a request that was made posts nothing";

    // Checked by the real tool: a good signature over the current key, the
    // subject "CommonName", a 2048-bit key.
    testing_support::TempDir dir;
    const auto pemFile = dir.path() / "request.pem";
    std::ofstream(pemFile, std::ios::binary) << second;
    int status = 0;
    const std::string text = runCommand(
        "openssl req -in '" + pemFile.string() + "' -noout -verify -subject -text 2>&1", &status);
    ASSERT_EQ(status, 0) << text;
    EXPECT_NE(text.find("verify OK"), std::string::npos) << text;
    EXPECT_NE(text.find("subject=CN = CommonName"), std::string::npos) << text;
    EXPECT_NE(text.find("Public-Key: (2048 bit)"), std::string::npos) << text;
    EXPECT_NE(text.find("Exponent: 65537"), std::string::npos) << text;
}

TEST(KeyPair, AFailedGenerationKeepsTheEarlierKey) {
    // A configuration that activates only OpenSSL's null provider leaves no
    // RSA implementation. It takes effect only if it is set before this
    // process first uses OpenSSL, which is why this test makes no key first:
    // the earlier key is a stand-in object.
    testing_support::TempDir dir;
    const auto config = dir.path() / "null-provider.cnf";
    std::ofstream(config) << "openssl_conf = openssl_init\n"
                             "[openssl_init]\nproviders = provider_sect\n"
                             "[provider_sect]\nnull = null_sect\n"
                             "[null_sect]\nactivate = 1\n";
    testing_support::ScopedEnv openSslConfig("OPENSSL_CONF", config.string());

    platform::TestMainLoop loop;
    SystemLogRecorder log;
    NotificationRecorder notes;
    const auto earlier = std::make_shared<platform::PrivateKey>(nullptr);
    RequestHelper::clientPrivateKey = earlier;

    const std::string pem = RequestHelper::base64CsrCreate();
    if (!pem.empty()) GTEST_SKIP() << "OpenSSL was initialised before the configuration was set";

    EXPECT_EQ(RequestHelper::clientPrivateKey, earlier);
    const std::vector<std::string> lines = log.lines();
    ASSERT_EQ(lines.size(), 1U) << "only the generator's error text is logged";
    EXPECT_FALSE(lines[0].empty());
    service_testing::drainMainQueue(loop);
    EXPECT_TRUE(notes.seen().empty()) << "a failed generation posts no details line";
}

}  // namespace
