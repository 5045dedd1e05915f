/*
 * Tests Pkcs12Bundle, which takes a private key and a certificate chain through addPrivateKey and
 * serialises them with bytes(password). Both calls report through lastCallSucceeded and a framed
 * errorText. Layout tests write the bundle to a file and reduce `openssl pkcs12 -info` output to
 * an outline of safes, bags and attributes. That outline is compared line by line with the
 * expected layout, against a local key id that the fixture computes with the openssl tool alone.
 * Tests built on the plain fixture need no tool: they check refusal of a key that does not match
 * the leaf, refusal of missing or unusable input, and that bytes only bundles the pair of the last
 * successful add.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "platform/crypto/Pkcs12Bundle.h"
#include "tests/crypto/Pkcs12Fixture.h"

namespace {

using crypto_test::Pkcs12Fixture;
using crypto_test::quoted;
using crypto_test::run;
using platform::Pkcs12Bundle;

// Shared by the bundle and the openssl runs. The wrong-password test changes only the case of its
// last letter.
constexpr const char* kPassword = "transitSeal";

// `openssl pkcs12 -info` without the PEM blocks and issuer lines: the safes,
// bags, their attributes and the certificates' subjects, in bundle order.
std::vector<std::string> outline(const std::string& info) {
    std::vector<std::string> lines;
    bool inPem = false;
    std::size_t start = 0;
    while (start < info.size()) {
        std::size_t end = info.find('\n', start);
        // The last line may lack a newline; it is then taken up to the end of the output.
        if (end == std::string::npos) end = info.size();
        std::string line = info.substr(start, end - start);
        start = end + 1;
        // Trimming trailing whitespace also removes a CR, so CR LF output compares the same as LF
        // output.
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) {
            line.pop_back();
        }
        if (line.rfind("-----BEGIN ", 0) == 0) inPem = true;
        // skip is computed after a BEGIN line sets inPem and before an END line clears it, so both
        // armour lines are dropped together with the block between them.
        const bool skip = inPem || line.empty() || line.rfind("issuer=", 0) == 0;
        if (line.rfind("-----END ", 0) == 0) inPem = false;
        if (!skip) lines.push_back(line);
    }
    return lines;
}

class Pkcs12BundleLayout : public Pkcs12Fixture {
protected:
    void SetUp() override {
        if (!crypto_test::hasTool("openssl")) GTEST_SKIP() << "openssl is not installed";
        // Runs only once the tool is found, because GTEST_SKIP returns from this SetUp.
        Pkcs12Fixture::SetUp();
    }

    // The bundle as openssl reads it with the right password.
    std::vector<std::string> bundleOutline() {
        Pkcs12Bundle bundle;
        // EXPECT rather than ASSERT, because this helper returns a value. Any failure ends in an
        // empty outline that cannot match an expected one.
        EXPECT_TRUE(bundle.addPrivateKey(leafKey_.get(), &chain_)) << bundle.errorText();
        const auto bytes = bundle.bytes(kPassword);
        EXPECT_TRUE(bundle.lastCallSucceeded()) << bundle.errorText();
        EXPECT_EQ(bundle.errorText(), "");
        if (!bytes) return {};
        crypto_test::writeFile(bundleFile(), *bytes);
        // The safe and bag lines go to standard error, the bags themselves to
        // standard output: unbuffered, they arrive in bundle order.
        const auto info = run("stdbuf -o0 openssl pkcs12 -info -in " + quoted(bundleFile()) +
                              " -passin pass:" + kPassword + " -passout pass:" + kPassword);
        EXPECT_EQ(info.status, 0) << info.output;
        return outline(info.output);
    }
};

TEST_F(Pkcs12BundleLayout, KeyBagThenChainWithTripleDesSha1MacAndAMatchingLocalKeyId) {
    // openssl prints the id as upper-case hex byte pairs separated by spaces, which is the form
    // independentLocalKeyId returns.
    const std::string keyId = "    localKeyID: " + independentLocalKeyId();
    // Both the MAC and the shrouded key use SHA-1 with 2000 iterations, and the certificates sit
    // in a 3DES-encrypted safe. The key bag and the leaf bag carry the same local key id, and the
    // CA bags carry no attributes. The certificate order is leaf, issuing CA, root.
    const std::vector<std::string> expected = {
        "MAC: sha1, Iteration 2000",
        "MAC length: 20, salt length: 8",
        "PKCS7 Data",
        "Shrouded Keybag: pbeWithSHA1And3-KeyTripleDES-CBC, Iteration 2000",
        "Bag Attributes",
        keyId,
        "Key Attributes: <No Attributes>",
        "PKCS7 Encrypted data: pbeWithSHA1And3-KeyTripleDES-CBC, Iteration 2000",
        "Certificate bag",
        "Bag Attributes",
        keyId,
        "subject=CN = Jansen",
        "Certificate bag",
        "Bag Attributes: <No Attributes>",
        "subject=CN = Test Issuing CA",
        "Certificate bag",
        "Bag Attributes: <No Attributes>",
        "subject=CN = Test Root CA",
    };
    EXPECT_EQ(bundleOutline(), expected);

    // Element 0 is the PFX SEQUENCE and element 1 is its version INTEGER, which must be 3.
    const auto parsed = run("openssl asn1parse -inform DER -in " + quoted(bundleFile()));
    ASSERT_EQ(parsed.status, 0) << parsed.output;
    const auto elements = crypto_test::asn1Elements(parsed.output);
    // Guards the element index that follows.
    ASSERT_GE(elements.size(), 2U) << parsed.output;
    EXPECT_EQ(elements[1].tag, "INTEGER");
    EXPECT_EQ(elements[1].value, "03") << "PFX version";
}

TEST_F(Pkcs12BundleLayout, CarriesNoFriendlyNameEvenWhenACertificateHasAnAlias) {
    // Certificates read with PEM_read_X509_AUX carry an alias and a key id,
    // which the low-level calls would copy into friendlyName and localKeyID.
    ASSERT_EQ(X509_alias_set1(leaf_.get(), reinterpret_cast<const unsigned char*>("Oud"), -1), 1);
    ASSERT_EQ(
        X509_keyid_set1(intermediate_.get(), reinterpret_cast<const unsigned char*>("id"), -1), 1);
    const auto lines = bundleOutline();
    ASSERT_FALSE(lines.empty());
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find("friendlyName"), std::string::npos) << line;
    }
    int keyIds = 0;
    for (const std::string& line : lines) keyIds += line.find("localKeyID") != std::string::npos;
    // Two ids come from the key bag and the leaf bag. A third would mean the intermediate's own
    // key id was copied in.
    EXPECT_EQ(keyIds, 2) << "only the key and the leaf carry a local key id";
}

TEST_F(Pkcs12BundleLayout, TheWrongPasswordIsRefused) {
    Pkcs12Bundle bundle;
    ASSERT_TRUE(bundle.addPrivateKey(leafKey_.get(), &chain_));
    const auto bytes = bundle.bytes(kPassword);
    ASSERT_TRUE(bytes);
    crypto_test::writeFile(bundleFile(), *bytes);
    // The password differs from the right one only in case, so a failing MAC check shows the
    // password is checked exactly.
    const auto info = run("openssl pkcs12 -info -noout -in " + quoted(bundleFile()) +
                          " -passin pass:transitSeaL");
    EXPECT_NE(info.status, 0) << info.output;
    EXPECT_NE(info.output.find("Mac verify error"), std::string::npos) << info.output;
}

TEST_F(Pkcs12Fixture, AKeyThatDoesNotBelongToTheCertificateIsRefused) {
    // Bundled anyway, the keychain would link this key to the certificate and
    // report a broken identity as installed.
    const auto otherKey = crypto_test::newRsaKey();
    Pkcs12Bundle bundle;
    // A fresh RSA key of the same type, so the only fault left is that it does not belong to the
    // leaf.
    EXPECT_FALSE(bundle.addPrivateKey(otherKey.get(), &chain_));
    EXPECT_FALSE(bundle.lastCallSucceeded());
    const std::string& text = bundle.errorText();
    // The subject is printed in slash form, and the report opens with it.
    EXPECT_EQ(text.rfind("addPrivateKey:\r\n  subject: /CN=Jansen\r\n", 0), 0U) << text;
    EXPECT_NE(text.find("\r\n  the private key does not belong to the certificate\r\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("key values mismatch"), std::string::npos) << "OpenSSL's own message\n"
                                                                   << text;
    EXPECT_TRUE(text.ends_with("\r\n--addPrivateKey\r\n")) << text;

    // A refused add leaves nothing to serialise.
    EXPECT_EQ(bundle.bytes(kPassword), std::nullopt);
}

TEST_F(Pkcs12Fixture, RefusesMissingOrUnusableInput) {
    const auto ecKey = crypto_test::newEcKey();
    const platform::CertificateChain ecChain = {
        crypto_test::CertificateSpec("Jansen", ecKey.get()).issue()};
    const platform::PrivateKey emptyKey(nullptr);
    const platform::CertificateChain noCertificates;
    // The first entry is valid, so the null entry after it has to be caught on its own.
    const platform::CertificateChain withAHole = {chain_[0], nullptr};
    const struct {
        const char* name;
        const platform::PrivateKey* key;
        const platform::CertificateChain* chain;
        const char* line;
    } cases[] = {
        {"no key object", nullptr, &chain_, "no private key"},
        {"key object holding nothing", &emptyKey, &chain_, "no private key"},
        {"no chain", leafKey_.get(), nullptr, "no certificate"},
        {"empty chain", leafKey_.get(), &noCertificates, "no certificate"},
        {"chain with an empty entry", leafKey_.get(), &withAHole,
         "an empty entry in the certificate chain"},
        // The local key id is defined over an RSA public key only.
        {"EC key and certificate", ecKey.get(), &ecChain, "only RSA keys can be bundled"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Pkcs12Bundle bundle;
        EXPECT_FALSE(bundle.addPrivateKey(c.key, c.chain));
        EXPECT_FALSE(bundle.lastCallSucceeded());
        const std::string& text = bundle.errorText();
        EXPECT_EQ(text.rfind("addPrivateKey:\r\n", 0), 0U) << text;
        // The wrapping CR LF and indent require each expected text to stand as a whole report
        // line.
        EXPECT_NE(text.find("\r\n  " + std::string(c.line) + "\r\n"), std::string::npos) << text;
        EXPECT_TRUE(text.ends_with("\r\n--addPrivateKey\r\n")) << text;
    }
}

TEST_F(Pkcs12Fixture, BytesNeedAKeyAndChainFromTheLastAdd) {
    Pkcs12Bundle bundle;
    // Before any add, bytes fails with fixed text.
    EXPECT_EQ(bundle.bytes(kPassword), std::nullopt);
    EXPECT_FALSE(bundle.lastCallSucceeded());
    EXPECT_EQ(bundle.errorText(),
              "bytes:\r\n  no private key and certificate added\r\n--bytes\r\n");

    // A failed add does not leave the earlier pair behind to be bundled.
    ASSERT_TRUE(bundle.addPrivateKey(leafKey_.get(), &chain_));
    // The failing add after a successful one must drop the earlier pair, so the bytes that follow
    // find nothing to bundle.
    EXPECT_FALSE(bundle.addPrivateKey(nullptr, &chain_));
    EXPECT_EQ(bundle.bytes(kPassword), std::nullopt);
    // The password must never be copied into the report.
    EXPECT_EQ(bundle.errorText().find(kPassword), std::string::npos);

    // A new successful add makes bytes work again, and a success leaves no error text.
    ASSERT_TRUE(bundle.addPrivateKey(leafKey_.get(), &chain_));
    EXPECT_NE(bundle.bytes(kPassword), std::nullopt);
    EXPECT_TRUE(bundle.lastCallSucceeded());
    EXPECT_EQ(bundle.errorText(), "");
}

}  // namespace
