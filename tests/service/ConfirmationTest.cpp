#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/core/MainQueue.h"
#include "service/FormPost.h"
#include "service/RequestHelper.h"
#include "tests/service/IssuedCertificate.h"
#include "tests/service/ServiceObservers.h"
#include "tests/service/StoreContents.h"
#include "tests/support/ServiceTestEnvironment.h"

namespace {

using service_testing::NotificationRecorder;
using service_testing::SystemLogRecorder;
using standin::Answer;
using standin::Endpoint;

// Verification code placed first in every confirmation form.
constexpr const char* kCode = "AB-CDEF-GHIJ-KLMNOP";
constexpr const char* kFinishPath =
    "/certificaatbeheer/site/Tarvolinde/SetCertificaatInstallatieVoltooid";

using Form = std::vector<std::pair<std::string, std::string>>;

class Confirmation : public ::testing::Test {
protected:
    // The last confirmation the stand-in received, checked against the form
    // the service is meant to post and the request post's headers.
    void expectConfirmation(const Form& form) {
        // Only finish requests are read, so posts from an earlier client run are not counted.
        const std::vector<standin::RecordedRequest> received =
            env.standin().requests(Endpoint::Finish);
        ASSERT_FALSE(received.empty());
        const standin::RecordedRequest& last = received.back();
        EXPECT_EQ(last.method, "POST");
        EXPECT_EQ(last.path, kFinishPath);
        EXPECT_EQ(last.form, form);
        std::vector<service::FormField> fields;
        for (const auto& [name, value] : form) fields.push_back({name, value});
        // The body is rebuilt with formBody from the same fields in the same order, so field order
        // and percent-encoding are checked, not only the decoded values.
        EXPECT_EQ(last.body, service::formBody(fields));
        EXPECT_EQ(last.header("Content-Type"), "application/x-www-form-urlencoded");
        EXPECT_EQ(last.header("Host"), SERVICE_HOST);
        // Content-Length must match the body that actually arrived.
        EXPECT_EQ(last.header("Content-Length"), std::to_string(last.body.size()));
    }

    platform::TestMainLoop loop;
    testing_support::ServiceTestEnvironment env;
    SystemLogRecorder log;
    NotificationRecorder notes;
};

TEST_F(Confirmation, AfterARunItCarriesTheStoredLabelAndTheExpiryDate) {
    // A full client run first installs a real identity, so the label and expiry date come from an
    // issued certificate.
    const auto run = service_testing::runClientRequest("12345678901234", kCode, loop, notes);
    ASSERT_TRUE(run.success) << run.message;
    const auto issued =
        service_testing::readIssuedCertificate(env.standin().lastIssuedCertificatePem());
    // The label as NSS itself lists the new identity.
    const std::vector<std::string> nicknames =
        service_testing::userCertificateNicknames(env.storeLocation());
    // Exactly one user certificate, so nicknames[0] is the one the run stored.
    ASSERT_EQ(nicknames.size(), 1U);
    // Cleared so the checks below see only the confirmation's lines and notices.
    log.clear();
    notes.clear();

    const auto outcome = service_testing::runFinishRequest(kCode, loop);
    ASSERT_TRUE(outcome.completed);
    EXPECT_TRUE(outcome.success);
    EXPECT_TRUE(outcome.completionOffMainThread);
    EXPECT_EQ(RequestHelper::certificateLabel, nicknames[0]);
    // The subject is a fixed pattern with the label as CN and an empty OU; its text is compared
    // literally.
    expectConfirmation({{"verificatiecode", kCode},
                        {"certificaatSubject", "E=noreply, CN=" + nicknames[0] + ", OU=, 0="},
                        {"certificaatGeldigTot", issued.expiryDate}});
    // The response code is logged after the completion call.
    EXPECT_TRUE(log.waitForLines(2));
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{"Date valid: " + issued.expiryDate, "Response code: 200"}));
    service_testing::drainMainQueue(loop);
    EXPECT_TRUE(notes.seen().empty()) << "the confirmation makes no progress step";
}

TEST_F(Confirmation, TheFormCarriesWhateverTheLabelHolds) {
    struct Row {
        std::optional<std::string> label;
        std::string subject;
        std::string validUntil;
    };
    // Worked cases: "A-15MEI26-B" gives 15-05-2026; "A-B" has no date piece, so the date is empty;
    // no label gives an empty CN. In the last row, the piece between the last two hyphens is
    // "01JAN99", giving 01-01-2099, while the "&" and "=" inside CN are encoded by formBody and
    // stay in one field.
    const Row rows[] = {
        {"A-15MEI26-B", "E=noreply, CN=A-15MEI26-B, OU=, 0=", "15-05-2026"},
        {"A-B", "E=noreply, CN=A-B, OU=, 0=", ""},
        {std::nullopt, "E=noreply, CN=, OU=, 0=", ""},
        // Separators inside the label stay inside the subject's value.
        {"X&certificaatGeldigTot=1-01JAN99-Z",
         "E=noreply, CN=X&certificaatGeldigTot=1-01JAN99-Z, OU=, 0=", "01-01-2099"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label.value_or("(no label)"));
        RequestHelper::certificateLabel = row.label;
        const auto outcome = service_testing::runFinishRequest(kCode, loop);
        ASSERT_TRUE(outcome.completed);
        EXPECT_TRUE(outcome.success);
        expectConfirmation({{"verificatiecode", kCode},
                            {"certificaatSubject", row.subject},
                            {"certificaatGeldigTot", row.validUntil}});
    }
}

TEST_F(Confirmation, AnyReplyCountsAsSuccess) {
    // A 500 reply still counts as success; the service only logs the code.
    env.standin().setAnswer(Endpoint::Finish, Answer{Answer::Kind::Reply, 500, "Internal error"});
    RequestHelper::certificateLabel = "A-B";
    const auto outcome = service_testing::runFinishRequest(kCode, loop);
    ASSERT_TRUE(outcome.completed);
    EXPECT_TRUE(outcome.success);
    // Waits because this line is written after the completion has been reported.
    EXPECT_TRUE(log.waitForLines(1));
    EXPECT_EQ(log.lines(), std::vector<std::string>{"Response code: 500"});
    service_testing::drainMainQueue(loop);
    EXPECT_TRUE(notes.seen().empty());
}

TEST_F(Confirmation, ATransportErrorIsReportedOnce) {
    env.standin().setAnswer(Endpoint::Finish, Answer{Answer::Kind::Drop, 0, ""});
    RequestHelper::certificateLabel = "A-B";
    const auto outcome = service_testing::runFinishRequest(kCode, loop);
    ASSERT_TRUE(outcome.completed);
    EXPECT_FALSE(outcome.success);
    EXPECT_TRUE(outcome.completionOffMainThread);

    const std::vector<std::string> lines = log.lines();
    ASSERT_EQ(lines.size(), 1U);
    const std::string sessionPrefix = "Error session: ";
    ASSERT_EQ(lines[0].rfind(sessionPrefix, 0), 0U) << lines[0];
    // The same description must reappear in the user notice, so one error gives one log line and
    // one notice.
    const std::string description = lines[0].substr(sessionPrefix.size());
    EXPECT_FALSE(description.empty());

    service_testing::drainMainQueue(loop);
    EXPECT_EQ(notes.detailsLines(),
              std::vector<std::string>{"Er kan geen verbinding worden gemaakt met de server (2): " +
                                       description});
    // A failed confirmation reports no progress step.
    EXPECT_EQ(notes.updates(), 0);
    for (const auto& note : notes.seen()) {
        EXPECT_TRUE(note.onMainThread);
        EXPECT_TRUE(note.fromService);
    }
}

}  // namespace
