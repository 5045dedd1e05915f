// The stand-in as the tool and its tests meet it: certificates it issues are
// checked with the openssl tool, requests are made with curl.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>

#include "tests/standin/CommandLineClient.h"
#include "tests/support/TempDir.h"
#include "tools/standin-service/StandinService.h"

namespace {

using standin::Answer;
using standin::Endpoint;
using standin_test::curlPost;
using standin_test::readFile;
using standin_test::run;
using standin_test::writeFile;

// These form values also appear in the expected certificate name.
const std::string kUserNumber = "12345678901234";
const std::string kCode = "AB-CDEF-GHIJ-KLMNOP";

// Encodes '+' and '/' so a form decoder returns the Base64 unchanged, and leaves '=' as it is:
// "ab+/c=" becomes "ab%2B%2Fc=".
std::string percentEncodeBase64(std::string text) {
    std::string out;
    for (char c : text) {
        if (c == '+') {
            out += "%2B";
        } else if (c == '/') {
            out += "%2F";
        } else {
            out += c;
        }
    }
    return out;
}

// An empty value still produces the field name followed by "=" and nothing after it.
std::string form(const std::string& code, const std::string& userNumber,
                 const std::string& encodedRequest) {
    return "verificatiecode=" + code + "&gebruikersnummer=" + userNumber +
           "&base64CertificateSigningRequest=" + encodedRequest;
}

// Gives the text between the first open tag and the next close tag after it, or an empty string
// when either tag is missing.
std::string between(const std::string& text, const std::string& open, const std::string& close) {
    const size_t start = text.find(open);
    if (start == std::string::npos) return "";
    const size_t end = text.find(close, start + open.size());
    if (end == std::string::npos) return "";
    return text.substr(start + open.size(), end - start - open.size());
}

// Removes only trailing line ends, which run passes on from the tools' output.
std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

std::string pemFromBase64(const std::string& base64) {
    std::string pem = "-----BEGIN CERTIFICATE-----\n";
    // PEM wraps Base64 at 64 characters per line, and the last line takes whatever is left.
    for (size_t i = 0; i < base64.size(); i += 64) pem += base64.substr(i, 64) + "\n";
    return pem + "-----END CERTIFICATE-----\n";
}

// "notAfter=Dec 11 14:04:13 2028 GMT" as the label writes it: "11DEC28".
std::string labelDate(const std::string& enddate) {
    static const std::map<std::string, std::string> kDutch = {
        {"Jan", "JAN"}, {"Feb", "FEB"}, {"Mar", "MAA"}, {"Apr", "APR"},
        {"May", "MEI"}, {"Jun", "JUN"}, {"Jul", "JUL"}, {"Aug", "AUG"},
        {"Sep", "SEP"}, {"Oct", "OKT"}, {"Nov", "NOV"}, {"Dec", "DEC"}};
    // The time fields are matched but not stored (%*d); "notAfter=Mar  5 09:00:00 2031 GMT" reads
    // Mar, 5 and 2031 and gives "05MAA31", with the day zero-padded and the year reduced with %
    // 100.
    char month[4] = {};
    int day = 0;
    int year = 0;
    // (std::regex would do, but trips GCC 12's -Wmaybe-uninitialized under ASan.)
    if (std::sscanf(enddate.c_str(), "notAfter=%3s %d %*d:%*d:%*d %d GMT", month, &day, &year) !=
            3 ||
        kDutch.count(month) == 0) {
        ADD_FAILURE() << "unexpected enddate: " << enddate;
        return "";
    }
    char text[16];
    std::snprintf(text, sizeof text, "%02d%s%02d", day, kDutch.at(month).c_str(), year % 100);
    return text;
}

class StandinServiceTest : public testing::Test {
protected:
    void SetUp() override {
        if (!standin_test::haveTool("curl") || !standin_test::haveTool("openssl")) {
            GTEST_SKIP() << "needs the curl and openssl programs";
        }
        service_.start();
    }

    // A request made by the openssl tool, as Base64 of its DER on one line.
    std::string newRequest() {
        // Makes an unencrypted (-nodes) 2048-bit key and a request signed with it; key.pem is
        // later compared with the certificate's public key.
        run("openssl req -new -newkey rsa:2048 -nodes -subj /CN=CommonName -keyout '" +
            (dir_.path() / "key.pem").string() + "' -out '" + (dir_.path() / "req.pem").string() +
            "'");
        // The request is converted to DER and then to Base64 on one line (-A), which is the form
        // the form field carries.
        return trimmed(run("openssl req -in '" + (dir_.path() / "req.pem").string() +
                           "' -outform DER | openssl base64 -A"));
    }

    standin_test::HttpReply post(const std::string& path, const std::string& body) {
        return curlPost(service_.port(), service_.caFile(), path, body, dir_.path());
    }

    // Writes the certificate between the reply's tags as PEM and returns its path.
    std::filesystem::path certificateOf(const std::string& reply) {
        const std::string base64 = between(reply, "<Base64Certificate>", "</Base64Certificate>");
        // Any result of 500 characters or fewer, including the empty result from a missing tag,
        // fails this check.
        EXPECT_GT(base64.size(), 500u) << reply;
        const auto path = dir_.path() / "issued.pem";
        writeFile(path, pemFromBase64(base64));
        return path;
    }

    std::string openssl(const std::string& arguments, const std::filesystem::path& file) {
        return trimmed(run("openssl " + arguments + " -in '" + file.string() + "'"));
    }

    testing_support::TempDir dir_;
    standin::StandinService service_;
};

TEST_F(StandinServiceTest, IssuesALabelledCertificateForTheRequestedKey) {
    const std::string request = newRequest();
    const auto reply =
        post(standin::kRequestPath, form(kCode, kUserNumber, percentEncodeBase64(request)));
    ASSERT_EQ(reply.status, 200);
    const auto certificate = certificateOf(reply.body);
    EXPECT_EQ(reply.body.find("<Foutbericht>"), std::string::npos);

    // The certificate must carry the public key that signed the request.
    EXPECT_EQ(openssl("x509 -noout -pubkey", certificate),
              openssl("pkey -pubout", dir_.path() / "key.pem"));
    // CN = <user number>-<DD><MMM><YY>-<serial>, the date being the expiry.
    const std::string serial = openssl("x509 -noout -serial", certificate).substr(7);
    const std::string expiry = labelDate(openssl("x509 -noout -enddate", certificate));
    EXPECT_EQ(openssl("x509 -noout -subject -nameopt RFC2253", certificate),
              "subject=CN=" + kUserNumber + "-" + expiry + "-" + serial);
    // -purpose sslclient also requires the certificate to be fit for TLS client use, not only to
    // chain to the CA.
    EXPECT_EQ(run("openssl verify -purpose sslclient -CAfile '" + service_.caFile().string() +
                  "' '" + certificate.string() + "'"),
              certificate.string() + ": OK\n");

    EXPECT_EQ(service_.lastIssuedCertificatePem(), readFile(certificate));
    const auto recorded = service_.requests(Endpoint::Request);
    ASSERT_EQ(recorded.size(), 1u);
    // "%2B" and "%2F" arrive decoded: the request's own Base64.
    EXPECT_EQ(recorded[0].field("base64CertificateSigningRequest"), request);
    EXPECT_EQ(recorded[0].field("gebruikersnummer"), kUserNumber);
}

TEST_F(StandinServiceTest, RefusesIncompleteOrInvalidRequestsWithAMessage) {
    const std::string request = newRequest();
    // The same request with the last byte of its signature changed.
    const auto der = dir_.path() / "req.der";
    // The request is decoded to DER, the lowest bit of its final byte is flipped, and it is
    // encoded again, so the field is still well-formed Base64.
    run("printf '%s' '" + request + "' | openssl base64 -d -A -out '" + der.string() + "'");
    std::string bytes = readFile(der);
    bytes.back() = static_cast<char>(bytes.back() ^ 0x01);
    writeFile(der, bytes);
    const std::string forged = trimmed(run("openssl base64 -A -in '" + der.string() + "'"));

    struct Row {
        const char* name;
        std::string body;
        const char* message;
    };
    // Each row removes or spoils one part and names a fragment the message must contain; refusals
    // come with status 200, and the loop checks that none of them carries a certificate.
    const Row rows[] = {
        {"no verification code", form("", kUserNumber, percentEncodeBase64(request)),
         "verificatiecode ontbreekt"},
        {"no user number", form(kCode, "", percentEncodeBase64(request)),
         "gebruikersnummer ontbreekt"},
        {"no request", form(kCode, kUserNumber, ""), "geen geldige Base64"},
        // Unencoded "+" and "/" : a web server reads "+" as a blank.
        {"request not Base64", form(kCode, kUserNumber, "MIIB+abc def="), "geen geldige Base64"},
        {"Base64 of something else", form(kCode, kUserNumber, "bm90IGEgcmVxdWVzdA%3D%3D"),
         "onleesbaar"},
        {"signature does not match", form(kCode, kUserNumber, percentEncodeBase64(forged)),
         "handtekening"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto reply = post(standin::kRequestPath, row.body);
        EXPECT_EQ(reply.status, 200);
        const std::string message = between(reply.body, "<Foutbericht>", "</Foutbericht>");
        EXPECT_EQ(message.rfind("Ongeldige aanvraag: ", 0), 0u) << reply.body;
        EXPECT_NE(message.find(row.message), std::string::npos) << reply.body;
        EXPECT_EQ(reply.body.find("<Base64Certificate>"), std::string::npos);
    }
    // None of the rows may have led to an issued certificate.
    EXPECT_EQ(service_.lastIssuedCertificatePem(), "");
}

TEST_F(StandinServiceTest, OtherKeyCertificateChainsButFitsAnotherKey) {
    service_.setAnswer(Endpoint::Request, {Answer::Kind::OtherKeyCertificate});
    const auto reply =
        post(standin::kRequestPath, form(kCode, kUserNumber, percentEncodeBase64(newRequest())));
    ASSERT_EQ(reply.status, 200);
    const auto certificate = certificateOf(reply.body);

    EXPECT_NE(openssl("x509 -noout -pubkey", certificate),
              openssl("pkey -pubout", dir_.path() / "key.pem"));
    // No purpose is given here, so only the chain to the CA is checked.
    EXPECT_EQ(run("openssl verify -CAfile '" + service_.caFile().string() + "' '" +
                  certificate.string() + "'"),
              certificate.string() + ": OK\n");
}

TEST_F(StandinServiceTest, RecordsEveryRequestAndAnswersAsScripted) {
    // The explicit length keeps all 31 bytes, including those that are not text, so the reply is
    // compared byte for byte.
    const std::string notUtf8("\xff\xfe<Foutbericht>\x80</Foutbericht>", 31);
    service_.setAnswer(Endpoint::Request, {Answer::Kind::Reply, 503, notUtf8});

    // The body mixes an encoded name with '+', percent escapes, a field without '=' and a value
    // containing '='; the decoded form shows '+' as a blank, empty for a missing value, and a
    // split only at the first '='.
    const auto scripted = post(standin::kRequestPath, "a+b=%2B%2F%26&leeg&x=1=2");
    const auto finish = post(standin::kFinishPath, "verificatiecode=" + kCode);
    const auto unknown = post("/certificaatbeheer/elders", "z=9");

    EXPECT_EQ(scripted.status, 503);
    EXPECT_EQ(scripted.body, notUtf8);
    EXPECT_EQ(finish.status, 200);
    // The unknown path is answered with 404 but still recorded, as the count of three shows.
    EXPECT_EQ(unknown.status, 404);

    const auto all = service_.requests();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].path, standin::kRequestPath);
    EXPECT_EQ(all[1].path, standin::kFinishPath);
    EXPECT_EQ(all[2].path, "/certificaatbeheer/elders");
    EXPECT_EQ(all[0].body, "a+b=%2B%2F%26&leeg&x=1=2");
    const std::vector<std::pair<std::string, std::string>> decoded = {
        {"a b", "+/&"}, {"leeg", ""}, {"x", "1=2"}};
    EXPECT_EQ(all[0].form, decoded);
    EXPECT_EQ(all[0].header("content-type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(service_.requests(Endpoint::Request).size(), 1u);
    ASSERT_EQ(service_.requests(Endpoint::Finish).size(), 1u);
    EXPECT_EQ(service_.requests(Endpoint::Finish)[0].field("verificatiecode"), kCode);
}

TEST(StandinStateTest, StateFolderKeepsTheCaAcrossRestarts) {
    if (!standin_test::haveTool("curl")) GTEST_SKIP() << "needs the curl program";
    testing_support::TempDir dir;
    standin::StandinService::Options options;
    options.stateDir = dir.path() / "state";

    // Both services share one state folder, and the second starts after the first has stopped; the
    // copied CA file is the only trust the later curl has.
    standin::StandinService first(options);
    first.start();
    const auto trusted = dir.path() / "trusted.pem";
    std::filesystem::copy_file(first.caFile(), trusted);
    first.stop();

    standin::StandinService second(options);
    second.start();
    EXPECT_EQ(readFile(second.caFile()), readFile(trusted));
    // The new server certificate comes from the CA the client already trusts.
    EXPECT_EQ(curlPost(second.port(), trusted, standin::kFinishPath, "x=1", dir.path()).status,
              200);
}

}  // namespace
