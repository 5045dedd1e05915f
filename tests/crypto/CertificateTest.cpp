/*
 * Tests platform::Certificate. loadFromBase64 must accept exactly one DER certificate in Base64,
 * with layout characters anywhere, and refuse anything else. exportPublicKey must report the key
 * type. buildChain must build a chain from the CA file named by an environment setting, without
 * judging trust or validity periods, but must fail on a bad signature. Every failure is checked
 * through lastCallSucceeded and errorText, whose frame expectErrorText matches. Certificates come
 * from crypto_test helpers; ScopedEnv scopes the setting to a test and TempDir holds the file.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/crypto/Certificate.h"
#include "tests/crypto/TestPki.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

namespace {

using crypto_test::CertificateSpec;
using platform::Certificate;

// The environment variable that the chain tests point at a PEM file of CA certificates before
// calling buildChain.
constexpr const char* kCaFileSetting = "CERTIFICAAT_INSTALLER_CA_FILE";

// Cuts text into pieces of width characters and puts end after each piece, the last one included:
// 10 characters at width 4 give pieces of 4, 4 and 2, each followed by end.
std::string breakIntoLines(const std::string& text, std::size_t width, const std::string& end) {
    std::string broken;
    for (std::size_t at = 0; at < text.size(); at += width) broken += text.substr(at, width) + end;
    return broken;
}

// The error text must open with the operation name and a colon and close with -- and the name,
// each on its own CR LF line, and must hold the given line indented by two spaces. rfind from
// position 0 tests only the start.
void expectErrorText(const std::string& text, const std::string& operation,
                     const std::string& line) {
    EXPECT_EQ(text.rfind(operation + ":\r\n", 0), 0U) << text;
    EXPECT_TRUE(text.ends_with("\r\n--" + operation + "\r\n")) << text;
    EXPECT_NE(text.find("\r\n  " + line + "\r\n"), std::string::npos) << text;
}

// Each test gets a fresh EC key, a certificate issued with it, and that certificate's DER and
// Base64; the cases wrap the Base64 in different layouts.
class CertificateLoading : public ::testing::Test {
protected:
    void SetUp() override {
        // Any well-formed certificate will do: what is tested is the text
        // around its Base64. Loading must give back exactly its DER.
        key_ = crypto_test::newEcKey();
        certificate_ = CertificateSpec("Jansen", key_.get()).issue();
        der_ = crypto_test::der(certificate_.get());
        base64_ = crypto_test::base64(der_);
    }

    std::shared_ptr<platform::PrivateKey> key_;
    std::shared_ptr<X509> certificate_;
    std::string der_;
    std::string base64_;
};

// CR LF, LF, the XML reference &#13;, blanks and tabs must all be skipped, between letters as well
// as around them. Every case must also report success with an empty error text.
TEST_F(CertificateLoading, IgnoresLineBreaksBlanksAndCarriageReturnReferences) {
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"bare Base64", base64_},
        {"64-character lines with CR LF", breakIntoLines(base64_, 64, "\r\n")},
        {"XML lines ending in &#13; and LF", breakIntoLines(base64_, 76, "&#13;\n")},
        {"blanks and tabs inside", breakIntoLines(base64_, 7, " \t ")},
        {"surrounding layout", "\r\n\t  " + base64_ + "&#13;\r\n  "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Certificate certificate;
        EXPECT_TRUE(certificate.loadFromBase64(c.text)) << certificate.errorText();
        EXPECT_TRUE(certificate.lastCallSucceeded());
        EXPECT_EQ(certificate.errorText(), "");
        ASSERT_NE(certificate.get(), nullptr);
        EXPECT_EQ(crypto_test::der(certificate.get()), der_);
    }
}

// Each case expects its own message line, so the order of the checks shows. The Base64 check comes
// before the DER parse, and bytes after one whole certificate get a different line from bytes that
// are no certificate at all.
TEST_F(CertificateLoading, RefusesAnythingButExactlyOneBase64Certificate) {
    const std::string pem = crypto_test::pem(certificate_.get());
    const struct {
        const char* name;
        std::string text;
        const char* line;
    } cases[] = {
        {"empty", "", "no certificate text"},
        {"layout only", " &#13;\r\n\t", "no certificate text"},
        {"not Base64", "<Foutbericht>Onbekende code</Foutbericht>", "the text is not Base64"},
        {"a character missing", base64_.substr(1), "the text is not Base64"},
        {"fill in the middle", "QQ==" + base64_, "the text is not Base64"},
        // The reader must not fall back to PEM: the service sends bare Base64.
        {"PEM with its header lines", pem, "the text is not Base64"},
        {"Base64 of something else", crypto_test::base64("geen certificaat, wel Base64"),
         "the data is not a DER X.509 certificate"},
        {"bytes after the certificate", crypto_test::base64(der_ + "rest"),
         "more data follows the certificate"},
        {"two certificates", crypto_test::base64(der_ + der_), "more data follows the certificate"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Certificate certificate;
        EXPECT_FALSE(certificate.loadFromBase64(c.text));
        EXPECT_FALSE(certificate.lastCallSucceeded());
        EXPECT_EQ(certificate.get(), nullptr);
        expectErrorText(certificate.errorText(), "loadFromBase64", c.line);
    }
}

// A failed second load must drop the certificate from the first, so later calls report that no
// certificate is loaded. Each call replaces errorText, as the operation name in each frame shows.
TEST_F(CertificateLoading, AFailedLoadLeavesNothingLoaded) {
    Certificate certificate;
    ASSERT_TRUE(certificate.loadFromBase64(base64_));
    EXPECT_FALSE(certificate.loadFromBase64("@@@@"));

    EXPECT_EQ(certificate.exportPublicKey(), nullptr);
    expectErrorText(certificate.errorText(), "exportPublicKey", "no certificate loaded");
    EXPECT_EQ(certificate.buildChain(), nullptr);
    EXPECT_FALSE(certificate.lastCallSucceeded());
    expectErrorText(certificate.errorText(), "buildChain", "no certificate loaded");
}

TEST(CertificatePublicKey, NamesTheKeyTypeShortly) {
    // Two key types, so that a reader that names every key "RSA" shows.
    const auto rsaKey = crypto_test::newRsaKey();
    const auto ecKey = crypto_test::newEcKey();
    const struct {
        const char* type;
        const platform::PrivateKey* key;
    } cases[] = {{"RSA", rsaKey.get()}, {"EC", ecKey.get()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        const auto issued = CertificateSpec("Jansen", c.key).issue();
        Certificate certificate;
        ASSERT_TRUE(
            certificate.loadFromBase64(crypto_test::base64(crypto_test::der(issued.get()))));
        const auto publicKey = certificate.exportPublicKey();
        EXPECT_TRUE(certificate.lastCallSucceeded()) << certificate.errorText();
        EXPECT_EQ(certificate.errorText(), "");
        ASSERT_NE(publicKey, nullptr);
        EXPECT_EQ(publicKey->keyType(), c.type);
    }
}

// With nothing loaded, the whole text is compared, which pins the frame of a one-line message
// exactly.
TEST(CertificatePublicKey, FailsWhenNothingIsLoaded) {
    Certificate certificate;
    EXPECT_EQ(certificate.exportPublicKey(), nullptr);
    EXPECT_FALSE(certificate.lastCallSucceeded());
    EXPECT_EQ(certificate.errorText(),
              "exportPublicKey:\r\n  no certificate loaded\r\n--exportPublicKey\r\n");
}

// A root, an intermediate and a leaf under it. EC keys: chain building does
// not care about the key type, and they are quick to make.
class CertificateChain : public ::testing::Test {
protected:
    // The root and the intermediate are made for each test. The leaf is left to leaf(), so a test
    // can change its issuer or validity before issuing it.
    void SetUp() override {
        rootKey_ = crypto_test::newEcKey();
        intermediateKey_ = crypto_test::newEcKey();
        leafKey_ = crypto_test::newEcKey();
        root_ = CertificateSpec("Test Root CA", rootKey_.get()).ca().issue();
        intermediate_ = CertificateSpec("Test Issuing CA", intermediateKey_.get())
                            .issuedBy(root_, rootKey_.get())
                            .ca()
                            .issue();
    }

    // The leaf, issued by the intermediate.
    CertificateSpec leaf() {
        return std::move(CertificateSpec("Jansen", leafKey_.get())
                             .issuedBy(intermediate_, intermediateKey_.get()));
    }

    // Writes the certificates as concatenated PEM to ca.pem in the test's temporary directory and
    // returns the path for the CA-file setting. A second call in the same test overwrites the same
    // file.
    std::string caFile(const std::vector<X509*>& certificates) {
        std::string pems;
        for (X509* certificate : certificates) pems += crypto_test::pem(certificate);
        const auto path = dir_.path() / "ca.pem";
        crypto_test::writeFile(path, pems);
        return path.string();
    }

    // Subjects of the chain that the reader builds for `certificate`, or the
    // reader's error text.
    std::vector<std::string> chainOf(X509* certificate) {
        Certificate reader;
        EXPECT_TRUE(reader.loadFromBase64(crypto_test::base64(crypto_test::der(certificate))));
        const auto chain = reader.buildChain();
        // On failure the list holds only the error text, so a mismatch in a test shows what went
        // wrong.
        if (!reader.lastCallSucceeded()) return {reader.errorText()};
        EXPECT_EQ(reader.errorText(), "");
        std::vector<std::string> subjects;
        // A successful call that returns no chain gives an empty list.
        if (chain) {
            for (const auto& element : *chain)
                subjects.push_back(crypto_test::subjectOf(element.get()));
        }
        return subjects;
    }

    testing_support::TempDir dir_;
    std::shared_ptr<platform::PrivateKey> rootKey_, intermediateKey_, leafKey_;
    std::shared_ptr<X509> root_, intermediate_;
};

// With both CAs in the file, the chain runs leaf first, then intermediate, then root, compared by
// subject.
TEST_F(CertificateChain, RunsLeafFirstUpToTheRootOfTheCaFile) {
    testing_support::ScopedEnv setting(kCaFileSetting, caFile({root_.get(), intermediate_.get()}));
    EXPECT_EQ(chainOf(leaf().issue().get()),
              (std::vector<std::string>{"/CN=Jansen", "/CN=Test Issuing CA", "/CN=Test Root CA"}));
}

TEST_F(CertificateChain, StoppingBeforeARootIsNoFailure) {
    // Only the intermediate is known: the chain ends there.
    testing_support::ScopedEnv setting(kCaFileSetting, caFile({intermediate_.get()}));
    EXPECT_EQ(chainOf(leaf().issue().get()),
              (std::vector<std::string>{"/CN=Jansen", "/CN=Test Issuing CA"}));
}

// With the setting unset there is no CA file, so each certificate must come back alone and the
// call must succeed.
TEST_F(CertificateChain, CertificatesThatAreNotTrustedStillMakeAChain) {
    testing_support::ScopedEnv setting(kCaFileSetting, std::nullopt);
    const std::vector<std::string> alone = {"/CN=Jansen"};
    // Each would fail a verification; chain building must not refuse them.
    EXPECT_EQ(chainOf(leaf().issue().get()), alone) << "issuer unknown";
    EXPECT_EQ(chainOf(CertificateSpec("Jansen", leafKey_.get()).issue().get()), alone)
        << "self-signed";
    // The labels give the intent: the first period lies wholly in the past and the second wholly
    // in the future.
    EXPECT_EQ(chainOf(leaf().validDays(-30, -1).issue().get()), alone) << "expired";
    EXPECT_EQ(chainOf(leaf().validDays(1, 30).issue().get()), alone) << "not yet valid";
}

TEST_F(CertificateChain, ExpiredIssuerStaysInTheChain) {
    // The issuing CA's period has ended; the leaf is still that CA's.
    const auto expiredIntermediate = CertificateSpec("Test Issuing CA", intermediateKey_.get())
                                         .issuedBy(root_, rootKey_.get())
                                         .ca()
                                         .validDays(-60, -30)
                                         .issue();
    testing_support::ScopedEnv setting(kCaFileSetting,
                                       caFile({root_.get(), expiredIntermediate.get()}));
    EXPECT_EQ(chainOf(leaf().issue().get()),
              (std::vector<std::string>{"/CN=Jansen", "/CN=Test Issuing CA", "/CN=Test Root CA"}));
}

TEST_F(CertificateChain, AForgedIssuerSignatureFails) {
    // Names the known intermediate as issuer but is signed by another key: a
    // callback that tolerates every error would hand this chain on as valid.
    const auto forger = crypto_test::newEcKey();
    const auto forged = leaf().issuedBy(intermediate_, forger.get()).issue();
    testing_support::ScopedEnv setting(kCaFileSetting, caFile({root_.get(), intermediate_.get()}));

    Certificate reader;
    ASSERT_TRUE(reader.loadFromBase64(crypto_test::base64(crypto_test::der(forged.get()))));
    // Unlike the untrusted and expired cases, a signature mismatch must make buildChain fail.
    EXPECT_EQ(reader.buildChain(), nullptr);
    EXPECT_FALSE(reader.lastCallSucceeded());
    const std::string& text = reader.errorText();
    // The verifier's message comes in a nested verify block, indented under buildChain, and
    // subject names the leaf.
    expectErrorText(text, "buildChain", "the certificate chain cannot be built");
    EXPECT_NE(text.find("\r\n  subject: /CN=Jansen\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\n  verify:\r\n    error: certificate signature failure\r\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\r\n  --verify\r\n"), std::string::npos) << text;
}

// Two CAs that certify each other, as cross-signed roots do: the chain
// builder goes round the pair until its depth limit. The leaf and the chain
// up to the loop are what the issued certificate needs.
class CrossSignedCaPair : public CertificateChain {
protected:
    // Builds the loop. The issuing CA is issued again, signed by the other CA's key, and the other
    // CA is signed by the issuing CA's key, so each certifies the other. The self-signed other CA
    // is put in no CA file.
    void SetUp() override {
        CertificateChain::SetUp();
        otherKey_ = crypto_test::newEcKey();
        const auto selfSigned = CertificateSpec("Test Other CA", otherKey_.get()).ca().issue();
        issuingByOther_ = CertificateSpec("Test Issuing CA", intermediateKey_.get())
                              .issuedBy(selfSigned, otherKey_.get())
                              .ca()
                              .issue();
        otherByIssuing_ = CertificateSpec("Test Other CA", otherKey_.get())
                              .issuedBy(intermediate_, intermediateKey_.get())
                              .ca()
                              .issue();
    }

    std::shared_ptr<platform::PrivateKey> otherKey_;
    std::shared_ptr<X509> issuingByOther_, otherByIssuing_;
};

// Only the crossed pair is in the file. leaf() names intermediate_, whose subject and key match
// issuingByOther_, so the chain must stop after the other CA instead of returning to the issuing
// CA.
TEST_F(CrossSignedCaPair, ChainStopsWhereItWouldGoRound) {
    testing_support::ScopedEnv setting(kCaFileSetting,
                                       caFile({issuingByOther_.get(), otherByIssuing_.get()}));
    EXPECT_EQ(chainOf(leaf().issue().get()),
              (std::vector<std::string>{"/CN=Jansen", "/CN=Test Issuing CA", "/CN=Test Other CA"}));
}

// The loop must not hide a bad signature: this leaf names issuingByOther_ as issuer but is signed
// by an unrelated key.
TEST_F(CrossSignedCaPair, AForgedLeafStillFails) {
    const auto forger = crypto_test::newEcKey();
    testing_support::ScopedEnv setting(kCaFileSetting,
                                       caFile({issuingByOther_.get(), otherByIssuing_.get()}));
    Certificate reader;
    ASSERT_TRUE(reader.loadFromBase64(crypto_test::base64(
        crypto_test::der(leaf().issuedBy(issuingByOther_, forger.get()).issue().get()))));
    EXPECT_EQ(reader.buildChain(), nullptr);
    EXPECT_FALSE(reader.lastCallSucceeded());
    EXPECT_NE(reader.errorText().find("error: certificate signature failure"), std::string::npos)
        << reader.errorText();
}

// A CA-file path that does not exist must make buildChain fail, and the message line must carry
// the path after "caFile: ".
TEST_F(CertificateChain, AnUnreadableCaFileIsReported) {
    const std::string missing = (dir_.path() / "missing.pem").string();
    testing_support::ScopedEnv setting(kCaFileSetting, missing);
    Certificate reader;
    ASSERT_TRUE(reader.loadFromBase64(crypto_test::base64(crypto_test::der(leaf().issue().get()))));
    EXPECT_EQ(reader.buildChain(), nullptr);
    EXPECT_FALSE(reader.lastCallSucceeded());
    expectErrorText(reader.errorText(), "buildChain", "caFile: " + missing);
}

TEST(CertificateChainWithoutCertificate, Fails) {
    Certificate reader;
    EXPECT_EQ(reader.buildChain(), nullptr);
    EXPECT_FALSE(reader.lastCallSucceeded());
    EXPECT_EQ(reader.errorText(), "buildChain:\r\n  no certificate loaded\r\n--buildChain\r\n");
}

}  // namespace
