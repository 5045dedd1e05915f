/*
 * Tests the RSA key-pair generator and the certificate-request writer. Both report through
 * lastCallSucceeded and an errorText framed as "name:\r\n", indented lines, then "--name\r\n", and
 * that text is empty after a success. Key tests read the exported key back through OpenSSL's
 * parameter API. Request tests write a PEM request and then check it three ways: with the openssl
 * command-line tool (signature verification, an asn1parse outline), by parsing it back in-process,
 * and by splitting it on CR LF to check the Base64 line lengths. The request fixture skips when
 * the openssl tool is missing and gives each test a fresh RSA key and a temporary directory.
 */
#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cctype>
#include <string>
#include <vector>

#include "platform/crypto/CertificateRequestWriter.h"
#include "platform/crypto/OpenSslSupport.h"
#include "platform/crypto/RsaKeyPairGenerator.h"
#include "tests/crypto/TestPki.h"
#include "tests/support/TempDir.h"

namespace {

using platform::CertificateRequestWriter;
using platform::PrivateKey;
using platform::RsaKeyPairGenerator;
using platform::openssl::Owned;

// The armour lines that checkPemForm requires as the first and the last CR LF line.
constexpr const char* kBegin = "-----BEGIN CERTIFICATE REQUEST-----";
constexpr const char* kEnd = "-----END CERTIFICATE REQUEST-----";

// Records a nonfatal failure when the writer reports one or leaves any error text, but still
// returns whatever PEM came back, so callers can go on checking its form.
std::string writeRequest(const PrivateKey& key, const std::string& commonName) {
    CertificateRequestWriter writer;
    writer.setCommonName(commonName);
    std::string pem = writer.writeRequest(&key);
    // Streaming errorText makes a failure show the writer's report, including any OpenSSL message.
    EXPECT_TRUE(writer.lastCallSucceeded()) << writer.errorText();
    EXPECT_EQ(writer.errorText(), "");
    return pem;
}

// Returns an empty handle when either the memory BIO or the PEM parse fails, so callers can test
// the result as a boolean.
Owned<X509_REQ, X509_REQ_free> parseRequest(const std::string& pem) {
    Owned<BIO, BIO_free> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    return Owned<X509_REQ, X509_REQ_free>(
        bio ? PEM_read_bio_X509_REQ(bio.get(), nullptr, nullptr, nullptr) : nullptr);
}

// Returns 0 when the key has no RSA "e" parameter, for example a non-RSA key, so such a key fails
// the 65537 comparison instead of crashing.
unsigned long publicExponent(const PrivateKey& key) {
    BIGNUM* raw = nullptr;
    if (EVP_PKEY_get_bn_param(key.get(), OSSL_PKEY_PARAM_RSA_E, &raw) != 1) return 0;
    // The BIGNUM is allocated by EVP_PKEY_get_bn_param and is freed by this handle on return.
    Owned<BIGNUM, BN_free> exponent(raw);
    return BN_get_word(exponent.get());
}

// True only if the private exponent "d" can be read. BN_clear_free wipes the value before freeing
// it and does nothing when the query left raw null.
bool hasPrivateExponent(const PrivateKey& key) {
    BIGNUM* raw = nullptr;
    const bool found = EVP_PKEY_get_bn_param(key.get(), OSSL_PKEY_PARAM_RSA_D, &raw) == 1;
    BN_clear_free(raw);
    return found;
}

// ---- key pair ----------------------------------------------------------------

TEST(RsaKeyPairGenerator, MakesAnRsa2048PrivateKeyWithExponent65537) {
    RsaKeyPairGenerator generator;
    // ASSERT stops the test here, so the export below never runs without a generated pair.
    ASSERT_TRUE(generator.generate(2048)) << generator.errorText();
    EXPECT_TRUE(generator.lastCallSucceeded());
    EXPECT_EQ(generator.errorText(), "");

    const auto key = generator.exportPrivateKey();
    ASSERT_NE(key, nullptr) << generator.errorText();
    EXPECT_TRUE(generator.lastCallSucceeded());
    EXPECT_EQ(EVP_PKEY_get_base_id(key->get()), EVP_PKEY_RSA);
    EXPECT_EQ(EVP_PKEY_get_bits(key->get()), 2048);
    EXPECT_EQ(publicExponent(*key), 65537UL);
    // Checking for "d" shows the export carries the private half, not only the modulus and the
    // public exponent.
    EXPECT_TRUE(hasPrivateExponent(*key)) << "the export lost the private half";
}

TEST(RsaKeyPairGenerator, EveryGenerationMakesANewPairAndEarlierExportsStayUsable) {
    RsaKeyPairGenerator generator;
    ASSERT_TRUE(generator.generate(2048));
    const auto first = generator.exportPrivateKey();
    ASSERT_TRUE(generator.generate(2048));
    const auto second = generator.exportPrivateKey();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // EVP_PKEY_eq returns 1 only for equal keys, so both "different" (0) and "not comparable"
    // (negative) pass.
    EXPECT_NE(EVP_PKEY_eq(first->get(), second->get()), 1);

    // A failed generation leaves nothing to export, and must not take the key
    // that an earlier export handed out with it.
    EXPECT_FALSE(generator.generate(256));
    EXPECT_EQ(generator.exportPrivateKey(), nullptr);
    EXPECT_FALSE(generator.lastCallSucceeded());
    // The first export must still sign a request after the generator's later failure, so the
    // exported key does not depend on the generator's current state.
    EXPECT_FALSE(writeRequest(*first, "CommonName").empty());
}

TEST(RsaKeyPairGenerator, SizesOpenSslCannotMakeFailWithItsMessage) {
    // Too small, zero and negative: each must fail, and each must carry an OpenSSL "error:" line,
    // so every one of these sizes reaches OpenSSL.
    for (const int bits : {256, 0, -2048}) {
        SCOPED_TRACE(bits);
        RsaKeyPairGenerator generator;
        EXPECT_FALSE(generator.generate(bits));
        EXPECT_FALSE(generator.lastCallSucceeded());
        const std::string& text = generator.errorText();
        // rfind(prefix, 0) == 0 is a prefix test. For bits = -2048 the report must contain the
        // line "  bits: -2048".
        EXPECT_EQ(text.rfind("generate:\r\n", 0), 0U) << text;
        EXPECT_NE(text.find("\r\n  bits: " + std::to_string(bits) + "\r\n"), std::string::npos)
            << text;
        EXPECT_NE(text.find("\r\n  error:"), std::string::npos) << "no OpenSSL message\n" << text;
        EXPECT_TRUE(text.ends_with("\r\n--generate\r\n")) << text;

        // Export after a failed generation fails too, and its own report replaces the one from
        // generate.
        EXPECT_EQ(generator.exportPrivateKey(), nullptr);
        EXPECT_FALSE(generator.lastCallSucceeded());
        EXPECT_EQ(generator.errorText().rfind("exportPrivateKey:\r\n", 0), 0U);
    }
}

TEST(RsaKeyPairGenerator, ExportBeforeAnyGenerationFails) {
    RsaKeyPairGenerator generator;
    EXPECT_EQ(generator.exportPrivateKey(), nullptr);
    EXPECT_FALSE(generator.lastCallSucceeded());
    // With no generation at all, the whole report is fixed text with no OpenSSL message.
    EXPECT_EQ(generator.errorText(),
              "exportPrivateKey:\r\n  no key pair has been generated\r\n--exportPrivateKey\r\n");
}

// ---- certificate request -----------------------------------------------------

class CertificateRequest : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP in SetUp skips the test body as well, so key_ is only used when the tool
        // exists. The -text test expects this key to print as 2048 bits with exponent 65537.
        if (!crypto_test::hasTool("openssl")) GTEST_SKIP() << "openssl is not installed";
        key_ = crypto_test::newRsaKey();
    }

    std::shared_ptr<PrivateKey> key_;
    testing_support::TempDir dir_;
};

TEST_F(CertificateRequest, OpenSslVerifiesItsSelfSignatureWithTheGivenKey) {
    const std::string pem = writeRequest(*key_, "CommonName");
    const auto file = dir_.path() / "request.pem";
    crypto_test::writeFile(file, pem);

    // req -verify checks the request's self-signature against the public key the request carries;
    // success means exit status 0 and "verify OK".
    const auto verified =
        crypto_test::run("openssl req -verify -noout -in " + crypto_test::quoted(file));
    EXPECT_EQ(verified.status, 0) << verified.output;
    EXPECT_NE(verified.output.find("verify OK"), std::string::npos) << verified.output;

    const auto text = crypto_test::run("openssl req -noout -text -in " + crypto_test::quoted(file));
    ASSERT_EQ(text.status, 0) << text.output;
    EXPECT_NE(text.output.find("Public-Key: (2048 bit)"), std::string::npos) << text.output;
    EXPECT_NE(text.output.find("Exponent: 65537 (0x10001)"), std::string::npos) << text.output;

    // Signed with the key and carrying its public half, not some other key.
    const auto request = parseRequest(pem);
    ASSERT_TRUE(request);
    // A request signed with another key would still verify against itself, so the embedded public
    // key is compared with key_ directly.
    EXPECT_EQ(EVP_PKEY_eq(X509_REQ_get0_pubkey(request.get()), key_->get()), 1);
}

// The DER as `openssl asn1parse` sees it, one "d=<depth> <tag>[:<value>]" per
// element, with the length where the content fixes it.
std::vector<std::string> asn1Outline(const std::string& output) {
    // Each element becomes "d=<depth> <tag>", plus ":<value>" when asn1parse printed one.
    std::vector<std::string> outline;
    for (const auto& element : crypto_test::asn1Elements(output)) {
        std::string entry = "d=" + std::to_string(element.depth) + " " + element.tag;
        if (!element.value.empty()) entry += ":" + element.value;
        // Only these lengths are fixed by the key. For a 2048-bit key, 1 unused-bits byte + 4
        // sequence header + 261 for n + 5 for e gives 271; the signature is 1 + 256 = 257; the
        // empty attributes give 0.
        if (element.tag == "cont [ 0 ]" || element.tag == "BIT STRING") {
            entry += " l=" + std::to_string(element.length);
        }
        outline.push_back(entry);
    }
    return outline;
}

TEST_F(CertificateRequest, HoldsVersion0AUtf8CommonNameNoAttributesAndSha256WithRsa) {
    const auto file = dir_.path() / "request.pem";
    crypto_test::writeFile(file, writeRequest(*key_, "CommonName"));
    const auto parsed =
        crypto_test::run("openssl asn1parse -inform PEM -in " + crypto_test::quoted(file));
    ASSERT_EQ(parsed.status, 0) << parsed.output;

    const std::vector<std::string> expected = {
        "d=0 SEQUENCE",                        // CertificationRequest
        "d=1 SEQUENCE",                        //   certificationRequestInfo
        "d=2 INTEGER:00",                      //     version 0
        "d=2 SEQUENCE",                        //     subject: one RDN, one CN
        "d=3 SET",                             //
        "d=4 SEQUENCE",                        //
        "d=5 OBJECT:commonName",               //
        "d=5 UTF8STRING:CommonName",           //
        "d=2 SEQUENCE",                        //     subjectPKInfo
        "d=3 SEQUENCE",                        //
        "d=4 OBJECT:rsaEncryption",            //
        "d=4 NULL",                            //
        "d=3 BIT STRING l=271",                //       2048-bit modulus, e
        "d=2 cont [ 0 ] l=0",                  //     attributes: empty [0]
        "d=1 SEQUENCE",                        //   signatureAlgorithm
        "d=2 OBJECT:sha256WithRSAEncryption",  //
        "d=2 NULL",                            //
        "d=1 BIT STRING l=257",                //   256-byte signature
    };
    EXPECT_EQ(asn1Outline(parsed.output), expected) << parsed.output;
}

// The standard alphabet as it stands ("+" and "/" not escaped), "=" only as
// the fill at the end.
bool isBase64Line(const std::string& line) {
    // find_last_not_of returns npos for an empty or all-"=" line, and npos + 1 wraps to 0, which
    // is rejected. "QUJD=" gives digits 4 with one fill character; more than two fill characters
    // fail.
    const std::size_t digits = line.find_last_not_of('=') + 1;
    if (digits == 0 || line.size() - digits > 2) return false;
    for (std::size_t i = 0; i < digits; ++i) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        // An "=" before the fill fails here, as do CR and LF. isalnum is checked on unsigned char,
        // in the default C locale.
        if (!std::isalnum(c) && c != '+' && c != '/') return false;
    }
    return true;
}

// Checks the exact PEM form the caller strips: returns the length of the last
// Base64 line, or 0 after reporting a fault.
std::size_t checkPemForm(const std::string& pem) {
    // Lines are cut at each CR LF. A bare LF stays inside a line and then fails isBase64Line.
    EXPECT_TRUE(pem.ends_with("\r\n")) << pem;
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < pem.size()) {
        const std::size_t end = pem.find("\r\n", start);
        if (end == std::string::npos) {
            ADD_FAILURE() << "text after the last CR LF";
            // Returning 0 tells the caller no last-line length is known; the fault is already
            // recorded.
            return 0;
        }
        lines.push_back(pem.substr(start, end - start));
        start = end + 2;
    }
    EXPECT_GE(lines.size(), 3U);
    // At least the BEGIN line, one Base64 line and the END line are needed before lines can be
    // indexed below.
    if (lines.size() < 3) return 0;
    EXPECT_EQ(lines.front(), kBegin);
    EXPECT_EQ(lines.back(), kEnd);
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
        const std::string& line = lines[i];
        EXPECT_TRUE(isBase64Line(line)) << "line " << i << ": " << line;
        // The last Base64 line has index size - 2. Every Base64 line before it must be exactly 64
        // characters.
        if (i + 2 < lines.size()) {
            EXPECT_EQ(line.size(), 64U) << "line " << i;
        } else {
            // Forbids an empty line before END, which would appear when the Base64 ends exactly on
            // a 64-character boundary.
            EXPECT_GE(line.size(), 1U) << "empty last line";
            EXPECT_LE(line.size(), 64U);
        }
    }
    return lines[lines.size() - 2].size();
}

TEST_F(CertificateRequest, PemHasCrLfLinesOf64AndNoEmptyLineWhateverTheLength) {
    // Common names of 1 to 48 characters give 48 consecutive DER lengths, so
    // every fill of the last Base64 line turns up, a full one of 64 among them.
    bool sawFullLastLine = false;
    bool sawShortLastLine = false;
    for (std::size_t length = 1; length <= 48; ++length) {
        const std::string commonName(length, 'C');
        SCOPED_TRACE("common name of " + std::to_string(length));
        const std::string pem = writeRequest(*key_, commonName);
        const std::size_t lastLine = checkPemForm(pem);
        // The last line has 4 * ceil(r / 3) characters, where r is the DER length mod 48 and r = 0
        // counts as a full line. For example, r = 47 gives 64 and r = 1 gives 4. A result of 0 is
        // a reported fault and counts as neither.
        sawFullLastLine = sawFullLastLine || lastLine == 64;
        sawShortLastLine = sawShortLastLine || (lastLine > 0 && lastLine < 64);

        const auto request = parseRequest(pem);
        ASSERT_TRUE(request) << pem;
        // 128 bytes hold any of the 48-character names. X509_NAME_get_text_by_NID writes
        // NUL-terminated text, which is compared to the string.
        std::array<char, 128> name{};
        X509_NAME_get_text_by_NID(X509_REQ_get_subject_name(request.get()), NID_commonName,
                                  name.data(), static_cast<int>(name.size()));
        EXPECT_EQ(name.data(), commonName);
    }
    EXPECT_TRUE(sawFullLastLine);
    EXPECT_TRUE(sawShortLastLine);
}

TEST_F(CertificateRequest, FailsWithAnErrorTextWhenKeyOrNameIsUnusable) {
    const auto ecKey = crypto_test::newEcKey();
    const auto publicOnly = crypto_test::publicHalfOf(*key_);
    // A PrivateKey built from nullptr is an object that holds no key, unlike the null pointer in
    // the first case.
    const PrivateKey emptyKey(nullptr);
    struct Case {
        const char* name;
        const PrivateKey* key;
        std::string commonName;
        std::string expectedLine;
        bool openSslMessage;
    };
    const Case cases[] = {
        {"no key object", nullptr, "CommonName", "  no private key\r\n", false},
        {"key object holding nothing", &emptyKey, "CommonName", "  no private key\r\n", false},
        {"empty common name", key_.get(), "", "  no common name\r\n", false},
        {"EC key", ecKey.get(), "CommonName", "  keyType: EC\r\n", false},
        // Fails inside OpenSSL: its queued message must come along.
        {"public half only", publicOnly.get(), "CommonName", "  X509_REQ_sign failed\r\n", true},
    };
    // Every case must return an empty string, and its report must open with the common name, even
    // when that name is empty ("  commonName: ").
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CertificateRequestWriter writer;
        writer.setCommonName(c.commonName);
        EXPECT_EQ(writer.writeRequest(c.key), "");
        EXPECT_FALSE(writer.lastCallSucceeded());
        const std::string& text = writer.errorText();
        EXPECT_EQ(text.rfind("writeRequest:\r\n  commonName: " + c.commonName + "\r\n", 0), 0U)
            << text;
        EXPECT_NE(text.find(c.expectedLine), std::string::npos) << text;
        // Requiring the absence of an "error:" line in the cases that fail before OpenSSL is
        // called shows that no stale OpenSSL message is attached to them.
        EXPECT_EQ(text.find("\r\n  error:") != std::string::npos, c.openSslMessage) << text;
        EXPECT_TRUE(text.ends_with("\r\n--writeRequest\r\n")) << text;
    }
}

// A failure followed by a success must leave no trace of the failure in the report.
TEST_F(CertificateRequest, ReportDescribesTheLastCallOnly) {
    CertificateRequestWriter writer;
    writer.setCommonName("CommonName");
    EXPECT_EQ(writer.writeRequest(nullptr), "");
    const std::string failure = writer.errorText();
    // Reading the report is no call: it still describes the failure.
    EXPECT_EQ(writer.errorText(), failure);
    EXPECT_FALSE(writer.lastCallSucceeded());

    // A non-empty return is all this test needs; the PEM form is checked elsewhere.
    EXPECT_NE(writer.writeRequest(key_.get()), "");
    EXPECT_TRUE(writer.lastCallSucceeded());
    EXPECT_EQ(writer.errorText(), "");
}

}  // namespace
