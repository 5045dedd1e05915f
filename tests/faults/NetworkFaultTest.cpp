// Whole certificate requests through the service against a web service that
// fails on the way. Each must end in one failed completion with a readable
// Dutch message and its details line, no crash, and the store as it was. The
// URL session's own reactions to these faults are tested with the session;
// here it is what reaches the user.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "platform/core/MainQueue.h"
#include "platform/core/Settings.h"
#include "service/RequestHelper.h"
#include "tests/faults/FaultRun.h"
#include "tests/faults/FaultyTlsServer.h"
#include "tests/service/ServiceObservers.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ServiceTestEnvironment.h"
#include "tools/standin-service/StandinService.h"

namespace faults {
namespace {

using namespace std::chrono_literals;
using testing_support::ScopedEnv;

class NetworkFault : public ::testing::Test {
protected:
    void SetUp() override {
        RequestHelper::certificateLabel = "vorige-15MEI26-1";
        storeBefore = snapshotOf(env.storeDir());
    }

    // A transport error: its description is the message, the details line
    // quotes it, nothing was installed.
    void expectTransportFailure(const FaultOutcome& outcome, const std::string& fragment) {
        ASSERT_TRUE(outcome.completed);
        EXPECT_FALSE(outcome.success);
        EXPECT_NE(outcome.message.find(fragment), std::string::npos) << outcome.message;
        EXPECT_EQ(outcome.detailsLines,
                  std::vector<std::string>{kConnectionLinePrefix + outcome.message});
        EXPECT_EQ(outcome.progressSteps, 2) << "one step for the post, one for the reply";
        EXPECT_EQ(RequestHelper::certificateLabel, std::optional<std::string>(""));
        EXPECT_EQ(snapshotOf(env.storeDir()), storeBefore) << "the store changed";
        for (const std::string& line : log.lines()) {
            EXPECT_EQ(line.find(platform::settings::bundlePassphrase()), std::string::npos)
                << "the bundle's password in the system log: " << line;
        }
    }

    platform::TestMainLoop loop;
    testing_support::ServiceTestEnvironment env;
    service_testing::SystemLogRecorder log;
    StoreSnapshot storeBefore;
};

// The time-out itself (60 s in the service) is the URL session's: tested
// there with a short interval. Here the stalled exchange ends as it does when
// the web service is shut down while the tool waits.
TEST_F(NetworkFault, ServiceThatStallsAndThenGoesAway) {
    env.standin().setAnswer(standin::Endpoint::Request, {standin::Answer::Kind::Stall});
    std::thread shutDown([this] {
        if (env.standin().waitForRequests(1, 20s)) env.standin().stop();
    });
    const FaultOutcome outcome = runRequest(loop);
    shutDown.join();
    ASSERT_EQ(env.standin().requests().size(), 1U) << "the request never reached the stand-in";
    expectTransportFailure(outcome, "verbroken");
}

TEST_F(NetworkFault, ConnectionResetMidwayThroughTheReply) {
    FaultyTlsServer server(FaultyTlsServer::Reply::ResetMidway);
    const ScopedEnv route("CERTIFICAAT_INSTALLER_CONNECT_TO", server.connectTo());
    const FaultOutcome outcome = runRequest(loop);
    ASSERT_EQ(server.requestsRead(), 1U);
    EXPECT_GT(server.replyBytesSent(), 0U) << "the reset came before the reply";
    expectTransportFailure(outcome, "verbroken");
}

// Replies are held in memory: the session stops taking them at 16 MiB
// instead of holding 100 MB (or any size a broken server sends).
TEST_F(NetworkFault, ReplyOfAHundredMegabytes) {
    FaultyTlsServer server(FaultyTlsServer::Reply::HundredMegabytes);
    const ScopedEnv route("CERTIFICAAT_INSTALLER_CONNECT_TO", server.connectTo());
    const FaultOutcome outcome = runRequest(loop);
    ASSERT_EQ(server.requestsRead(), 1U);
    EXPECT_LT(server.replyBytesSent(), 32U * 1024 * 1024) << "the client took far more than 16 MiB";
    expectTransportFailure(outcome, "te groot");
}

// An unverified server must not get the codes: the exchange stops in the
// handshake, before the form is sent.
TEST_F(NetworkFault, ServerCertificateForAnotherHost) {
    standin::StandinService::Options options;
    options.host = "andere-server.example";
    standin::StandinService other(options);
    other.start();
    const ScopedEnv route("CERTIFICAAT_INSTALLER_CONNECT_TO", other.connectTo());
    const FaultOutcome outcome = runRequest(loop);
    EXPECT_TRUE(other.requests().empty()) << "the form reached a server for another host";
    expectTransportFailure(outcome, "andere server");
}

TEST_F(NetworkFault, ServerCertificateFromAnUnknownCa) {
    // Only the system's CAs: the stand-in's own CA is unknown to them.
    const ScopedEnv noExtraCa("CERTIFICAAT_INSTALLER_CA_FILE", std::nullopt);
    const FaultOutcome outcome = runRequest(loop);
    EXPECT_TRUE(env.standin().requests().empty()) << "the form reached an untrusted server";
    expectTransportFailure(outcome, "niet vertrouwd");
}

}  // namespace
}  // namespace faults
