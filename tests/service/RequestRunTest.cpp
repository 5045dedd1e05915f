/*
 * Drives RequestHelper::postClientRequest end to end against env.standin(), whose answer each test
 * sets and which records every request it receives. The fixture's recorders collect the system-log
 * lines and the "update" and "details" notifications of each run. runClientRequest then turns the
 * asynchronous completion into a plain outcome. One test follows a successful run through to the
 * NSS store. One walks a table of failing answers and checks the message, notifications and log
 * lines of each. One checks the exact form body and headers, including values that contain the
 * form's own separators.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/MainQueue.h"
#include "platform/core/Text.h"
#include "service/FormPost.h"
#include "service/RequestHelper.h"
#include "service/RequestText.h"
#include "service/ServiceConstants.h"
#include "tests/service/IssuedCertificate.h"
#include "tests/service/ServiceObservers.h"
#include "tests/service/StoreContents.h"
#include "tests/support/ServiceTestEnvironment.h"

namespace {

using service_testing::NotificationRecorder;
using service_testing::SeenNotification;
using service_testing::SystemLogRecorder;
using standin::Answer;
using standin::Endpoint;

constexpr const char* kUsernr = "12345678901234";
constexpr const char* kCode = "AB-CDEF-GHIJ-KLMNOP";
// The path env.standin() must record for a post to service::requestUrlBase64.
constexpr const char* kRequestPath = "/certificaatbeheer/site/Tarvolinde/RequestCertificaat";
// Each run's first system-log line is the request's PEM and starts with this marker.
constexpr const char* kRequestPemStart = "-----BEGIN CERTIFICATE REQUEST-----";

// Members are built in declaration order and destroyed in reverse, so the main loop exists before
// the environment and the recorders and outlives them. Both recorders are registered before any
// test body runs, so they also catch a run's first line.
class RequestRun : public ::testing::Test {
protected:
    platform::TestMainLoop loop;
    testing_support::ServiceTestEnvironment env;
    SystemLogRecorder log;
    NotificationRecorder notes;
};

// An "update" must carry no userInfo and any other notification exactly one entry, the "logging"
// line. Each must have been delivered on the main thread with RequestHelper::sender() as sender.
void expectAllFromServiceOnMain(const std::vector<SeenNotification>& seen) {
    for (const SeenNotification& note : seen) {
        EXPECT_TRUE(note.onMainThread) << note.name << " " << note.line;
        EXPECT_TRUE(note.fromService) << note.name << " " << note.line;
        EXPECT_EQ(note.userInfoSize, note.name == "update" ? 0U : 1U) << note.name;
    }
}

TEST_F(RequestRun, ASuccessfulRunInstallsTheIdentityUnderTheCertificatesName) {
    // Starting from no label shows that the label checked below was set by this run.
    RequestHelper::certificateLabel.reset();
    const auto outcome = service_testing::runClientRequest(kUsernr, kCode, loop, notes);
    ASSERT_TRUE(outcome.completed);
    EXPECT_TRUE(outcome.success) << outcome.message;
    EXPECT_TRUE(outcome.completionOffMainThread);
    // This counts the updates recorded before postClientRequest returned, while the loop had not
    // yet run.
    EXPECT_EQ(outcome.updatesWhenPostReturned, 1) << "the first step is posted synchronously";

    const auto issued =
        service_testing::readIssuedCertificate(env.standin().lastIssuedCertificatePem());
    // Once breaks and "&#13;" references are removed, the completion message must be the
    // certificate's DER in Base64, read independently of the service.
    EXPECT_EQ(service_testing::withoutLineBreaks(outcome.message), issued.base64Der);
    EXPECT_EQ(RequestHelper::certificateLabel, issued.commonName);

    // Three steps, no details line, all delivered on the main queue.
    const std::vector<SeenNotification> seen = notes.seen();
    // Exactly three notifications, all of them updates, so a details line would fail this.
    ASSERT_EQ(seen.size(), 3U);
    for (const SeenNotification& note : seen) EXPECT_EQ(note.name, "update");
    expectAllFromServiceOnMain(seen);

    const std::vector<std::string> lines = log.lines();
    // The expected order is the PEM, the raw response, the key type, "Success.", a line naming the
    // common name, and the common name alone.
    ASSERT_EQ(lines.size(), 6U);
    // rfind with position 0 only looks for a match at the start, so comparing with 0 is a prefix
    // test.
    EXPECT_EQ(lines[0].rfind(kRequestPemStart, 0), 0U) << lines[0];
    EXPECT_EQ(lines[1], "Response true: " + outcome.message);
    EXPECT_EQ(lines[2].rfind("key type = ", 0), 0U) << lines[2];
    // The key type must not be empty after its prefix.
    EXPECT_GT(lines[2].size(), std::string("key type = ").size());
    EXPECT_EQ(lines[3], "Success.");
    EXPECT_TRUE(platform::text::contains(lines[4], issued.commonName)) << lines[4];
    EXPECT_EQ(lines[5], issued.commonName);

    // The real NSS tools see the identity: the certificate as the user's own
    // under the label the service kept, and a private key belonging to it.
    EXPECT_EQ(service_testing::userCertificateNicknames(env.storeLocation()),
              std::vector<std::string>{issued.commonName});
    // The key listing must name the common name, which ties the private key to the installed
    // certificate.
    const std::string keys = service_testing::privateKeyListing(env.storeLocation());
    EXPECT_TRUE(platform::text::contains(keys, issued.commonName)) << keys;
}

// Replaces "{message}" with the completion's message; a pattern ending in "*"
// matches by its prefix.
bool matches(const std::string& pattern, const std::string& line, const std::string& message) {
    const std::string expected = platform::text::replaceAll(pattern, "{message}", message);
    // A trailing "*" turns the pattern into a prefix test. For example, "key type = *" matches
    // "key type = RSA", and a lone "*" matches any line, even an empty one, because its prefix is
    // empty.
    if (!expected.empty() && expected.back() == '*') {
        return line.rfind(expected.substr(0, expected.size() - 1), 0) == 0;
    }
    return line == expected;
}

void expectLines(const char* what, const std::vector<std::string>& patterns,
                 const std::vector<std::string>& lines, const std::string& message) {
    // The lines are compared only up to the shorter list, so a count mismatch still reports each
    // line that can be compared.
    EXPECT_EQ(lines.size(), patterns.size()) << what;
    for (std::size_t i = 0; i < std::min(lines.size(), patterns.size()); ++i) {
        EXPECT_TRUE(matches(patterns[i], lines[i], message))
            << what << " " << i << ": expected " << patterns[i] << "\n got " << lines[i];
    }
}

// Runs every row in the same fixture, so one environment, loop and recorder pair serve all
// failures in turn, and the store is checked once at the end.
TEST_F(RequestRun, EveryFailedReplyEndsWithItsLinesAndMessage) {
    const std::string c07 =
        "Fout bij het installeren van het certificaat. Mogelijk heeft u te weinig rechten. Neem "
        "contact op met uw systeembeheerder. (C07)";
    const std::string unknown = "Onbekende fout bij het installeren van het certificaat";
    const std::string shortText = "Onbekende fout (lengte) bij het installeren van het certificaat";
    const std::string notInstalled = "Uw certificaat kon niet worden geïnstalleerd.";
    const auto certificateReply = [](const std::string& inner) {
        return "<?xml version=\"1.0\"?><Antwoord><Base64Certificate>" + inner +
               "</Base64Certificate></Antwoord>";
    };
    // 5 + 495 + 1 = 501 characters, just past the 500 at which a reply goes on to be loaded as a
    // certificate.
    const std::string longMessage = "S04: " + std::string(495, 'x') + ".";
    std::string twoByteLetters;
    // Each "é" is two UTF-8 bytes but one UTF-16 code unit. The row expects the short-text line,
    // so the length limit is counted in code units, not bytes.
    for (int i = 0; i < 250; ++i) twoByteLetters += "é";  // 250 code units, 500 bytes

    // details and log hold patterns for matches(), so "{message}" and a trailing "*" work in both.
    struct Row {
        const char* name;
        Answer answer;
        std::vector<std::string> details;  // after the reply's "update"
        std::vector<std::string> log;      // after the request's PEM
        std::string message;               // "*": any text that is not empty
    };
    // Statuses 300, 404 and 500 fail with the C07 text whatever the body is, and log nothing after
    // the PEM, while 299 still goes on to read the tags. Empty, tagless or non-UTF-8 replies give
    // the unknown-error text. Up to 499 units gives the short-text line. From 500 the text is
    // loaded as a certificate and a failed load shows as the general line.
    const std::vector<Row> rows = {
        {"connection dropped",
         {Answer::Kind::Drop, 0, ""},
         {"Er kan geen verbinding worden gemaakt met de server: {message}"},
         {"Error session: {message}"},
         "*"},
        {"status 300",
         {Answer::Kind::Reply, 300, certificateReply(std::string(800, 'A'))},
         {"Fout bij het installeren van het certificaat"},
         {},
         c07},
        {"status 404",
         {Answer::Kind::Reply, 404, "<Foutbericht>S04 weg</Foutbericht>"},
         {"Fout bij het installeren van het certificaat"},
         {},
         c07},
        {"status 500",
         {Answer::Kind::Reply, 500, ""},
         {"Fout bij het installeren van het certificaat"},
         {},
         c07},
        {"status 299 goes on to the tags",
         {Answer::Kind::Reply, 299, "<Foutbericht>S04 Onbekende gebruiker</Foutbericht>"},
         {shortText},
         {"Response false: {message}"},
         "S04 Onbekende gebruiker"},
        {"nothing between the tags",
         {Answer::Kind::Reply, 200, certificateReply("")},
         {unknown},
         {"Client certificate not installed: reason unknown"},
         ""},
        {"empty reply with status 200",
         {Answer::Kind::Reply, 200, ""},
         {unknown},
         {"Client certificate not installed: reason unknown"},
         ""},
        {"empty reply with status 204",
         {Answer::Kind::Reply, 204, ""},
         {unknown},
         {"Client certificate not installed: reason unknown"},
         ""},
        {"reply that is not UTF-8",
         {Answer::Kind::Reply, 200, certificateReply("\xff\xfe" + std::string(600, 'A'))},
         {unknown},
         {"Client certificate not installed: reason unknown"},
         ""},
        {"499 characters",
         {Answer::Kind::Reply, 200, certificateReply(std::string(499, 'A'))},
         {shortText},
         {"Response false: {message}"},
         std::string(499, 'A')},
        {"500 bytes but 250 code units",
         {Answer::Kind::Reply, 200, "<Foutbericht>" + twoByteLetters + "</Foutbericht>"},
         {shortText},
         {"Response false: {message}"},
         twoByteLetters},
        // 500 characters go on to be loaded as a certificate; a load failure
        // shows only as the general line.
        {"500 characters that are no certificate",
         {Answer::Kind::Reply, 200, certificateReply(std::string(500, 'A'))},
         {notInstalled},
         {"Response true: {message}", "*"},
         std::string(500, 'A')},
        {"long error message",
         {Answer::Kind::Reply, 200, "<Foutbericht>" + longMessage + "</Foutbericht>"},
         {notInstalled},
         {"Response true: {message}", "*"},
         longMessage},
        // A certificate for another key must not be bundled with ours.
        {"certificate for another key",
         {Answer::Kind::OtherKeyCertificate, 200, ""},
         {"Kan geen certificaat maken (4): *", notInstalled},
         {"Response true: {message}", "key type = *", "*"},
         "*"},
    };

    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The answer is replaced before each run, so a row never sees the previous row's answer.
        env.standin().setAnswer(Endpoint::Request, row.answer);
        // Both recorders are cleared so each row is matched only against its own run.
        log.clear();
        notes.clear();
        // A non-empty label lets the check below prove that the run cleared it.
        RequestHelper::certificateLabel = "stale-15MEI26-1";

        const auto outcome = service_testing::runClientRequest(kUsernr, kCode, loop, notes);
        ASSERT_TRUE(outcome.completed);
        EXPECT_FALSE(outcome.success);
        EXPECT_TRUE(outcome.completionOffMainThread);
        if (row.message == "*") {
            EXPECT_FALSE(outcome.message.empty());
        } else {
            EXPECT_EQ(outcome.message, row.message);
        }
        // The label must hold an empty string, not be unset.
        EXPECT_EQ(RequestHelper::certificateLabel, std::optional<std::string>(""))
            << "each request clears the label, and a failed one leaves it empty";

        // One step when posting, one when the reply arrives, then the lines.
        EXPECT_EQ(outcome.updatesWhenPostReturned, 1);
        const std::vector<SeenNotification> seen = notes.seen();
        // Exactly two updates: one posted with the request and one when the reply arrives.
        // Anything after them must be details lines.
        ASSERT_GE(seen.size(), 2U);
        EXPECT_EQ(seen[0].name, "update");
        EXPECT_EQ(seen[1].name, "update");
        EXPECT_EQ(notes.updates(), 2);
        expectAllFromServiceOnMain(seen);
        expectLines("details line", row.details, notes.detailsLines(), outcome.message);

        std::vector<std::string> lines = log.lines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0].rfind(kRequestPemStart, 0), 0U) << lines[0];
        // The PEM line is checked on its own and removed, so the row's log patterns start with the
        // line that follows it.
        lines.erase(lines.begin());
        expectLines("system-log line", row.log, lines, outcome.message);
    }
    // Checked once after all rows, this covers every failing answer in the table.
    EXPECT_TRUE(service_testing::userCertificateNicknames(env.storeLocation()).empty())
        << "no failed run may leave an identity in the store";
}

TEST_F(RequestRun, TheFormArrivesAsPostedWithItsHeaders) {
    // The form post alone, with an empty request text: 71 bytes.
    auto answered = std::make_shared<bool>(false);
    service::formPost(service::requestUrlBase64,
                      {{"verificatiecode", "CD"},
                       {"gebruikersnummer", "AB"},
                       {"base64CertificateSigningRequest", ""}},
                      [answered](const auto&, const auto&, const auto&) {
                          // The completion may run on another thread, so it hops to the main
                          // queue. The flag is then written only there, where runUntil polls it.
                          platform::dispatchAsyncMain([answered] { *answered = true; });
                      });
    ASSERT_TRUE(loop.runUntil([&] { return *answered; })) << "the form post got no answer";
    std::vector<standin::RecordedRequest> received = env.standin().requests(Endpoint::Request);
    ASSERT_EQ(received.size(), 1U);
    const standin::RecordedRequest& plain = received[0];
    EXPECT_EQ(plain.method, "POST");
    EXPECT_EQ(plain.path, kRequestPath);
    EXPECT_EQ(plain.header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(plain.header("Host"), SERVICE_HOST);
    EXPECT_EQ(plain.header("Content-Length"), "71");
    EXPECT_EQ(plain.body,
              "verificatiecode=CD&gebruikersnummer=AB&base64CertificateSigningRequest=");

    // Codes holding the form's separators arrive intact, each as one field.
    const std::string usernr = "Jürgen+1 &gebruikersnummer=X";
    const std::string code = "AB-CD&verificatiecode=EVIL";
    const auto outcome = service_testing::runClientRequest(usernr, code, loop, notes);
    ASSERT_TRUE(outcome.completed);
    received = env.standin().requests(Endpoint::Request);
    ASSERT_EQ(received.size(), 2U);
    const standin::RecordedRequest& posted = received[1];

    const std::vector<std::string> lines = log.lines();
    ASSERT_FALSE(lines.empty());
    // The request text the service posted is recovered from the PEM it logged first.
    const std::string requestText = service::bareRequestText(lines[0]);
    ASSERT_FALSE(requestText.empty());
    const std::vector<std::pair<std::string, std::string>> expectedForm = {
        {"verificatiecode", code},
        {"gebruikersnummer", usernr},
        {"base64CertificateSigningRequest", requestText}};
    // posted.form is the form as decoded on the receiving side, and it must give back the three
    // fields in order, each unchanged.
    EXPECT_EQ(posted.form, expectedForm);
    EXPECT_EQ(posted.body, service::formBody({{"verificatiecode", code},
                                              {"gebruikersnummer", usernr},
                                              {"base64CertificateSigningRequest", requestText}}));
    // Content-Length must match the encoded body's byte count, which grows with the escapes.
    EXPECT_EQ(posted.header("Content-Length"), std::to_string(posted.body.size()));
    EXPECT_EQ(posted.header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(posted.header("Host"), SERVICE_HOST);
}

}  // namespace
