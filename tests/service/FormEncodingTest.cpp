/*
 * Runs offline checks of the text helpers behind the service posts: bareRequestText strips the PEM
 * markers and CR LF line ends, formBody percent-encodes each field value, and the built-in
 * addresses decode through RequestHelper::base64Decode to the two endpoints on SERVICE_HOST. The
 * last test reads the built service library as raw bytes. It checks that the request address
 * appears there in its Base64 form and that neither endpoint path appears in plain text.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "service/FormPost.h"
#include "service/RequestHelper.h"
#include "service/RequestText.h"
#include "service/ServiceConstants.h"

namespace {

using service::FormField;

TEST(RequestText, StripsTheMarkersAndCrLfOnly) {
    struct Case {
        const char* name;
        std::string pem;
        std::string expected;
    };
    // The LF-only row shows that stripping happens only for CR LF lines; with bare LF the markers
    // stay and the output equals the input.
    const Case cases[] = {
        {"request with CR LF lines",
         "-----BEGIN CERTIFICATE REQUEST-----\r\nMIIC+/ab\r\ncd==\r\n"
         "-----END CERTIFICATE REQUEST-----\r\n",
         "MIIC+/abcd=="},
        // "+", "/" and "=" are left to the form body's encoding.
        {"one full line",
         "-----BEGIN CERTIFICATE REQUEST-----\r\nAB+/\r\n"
         "-----END CERTIFICATE REQUEST-----\r\n",
         "AB+/"},
        {"LF-only lines keep their markers",
         "-----BEGIN CERTIFICATE REQUEST-----\nAB\n-----END CERTIFICATE REQUEST-----\n",
         "-----BEGIN CERTIFICATE REQUEST-----\nAB\n-----END CERTIFICATE REQUEST-----\n"},
        {"empty request text", "", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(service::bareRequestText(c.pem), c.expected) << c.name;
}

TEST(FormBody, EncodesEachValueOnceAndKeepsTheFieldsApart) {
    struct Case {
        const char* name;
        std::vector<FormField> fields;
        std::string expected;
    };
    // Worked count: "verificatiecode=CD" is 18 bytes, "&gebruikersnummer=AB" is 20 and
    // "&base64CertificateSigningRequest=" is 33, which makes 71.
    const Case cases[] = {
        // Plain codes go out exactly as they stand: 71 bytes for two-character
        // codes and an empty request text.
        {"two-character codes, empty request",
         {{"verificatiecode", "CD"},
          {"gebruikersnummer", "AB"},
          {"base64CertificateSigningRequest", ""}},
         "verificatiecode=CD&gebruikersnummer=AB&base64CertificateSigningRequest="},
        {"verification code format",
         {{"verificatiecode", "AB-CDEF-GHIJ-KLMNOP"}, {"gebruikersnummer", "12345678901234"}},
         "verificatiecode=AB-CDEF-GHIJ-KLMNOP&gebruikersnummer=12345678901234"},
        // A value holding "&" or "=" must not add or change a field.
        {"separators inside values",
         {{"verificatiecode", "A&gebruikersnummer=X"}, {"gebruikersnummer", "B=C D"}},
         "verificatiecode=A%26gebruikersnummer%3DX&gebruikersnummer=B%3DC%20D"},
        // Base64's "+", "/" and "=" are encoded once, by the form alone.
        {"request text",
         {{"base64CertificateSigningRequest", "MIIC+/ab=="}},
         "base64CertificateSigningRequest=MIIC%2B%2Fab%3D%3D"},
        {"non-ASCII letter as its UTF-8 bytes",
         {{"gebruikersnummer", "Jö"}},
         "gebruikersnummer=J%C3%B6"},
        {"confirmation subject",
         {{"certificaatSubject", "E=noreply, CN=A-15MEI26-B, OU=, 0="},
          {"certificaatGeldigTot", ""}},
         "certificaatSubject=E%3Dnoreply%2C%20CN%3DA-15MEI26-B%2C%20OU%3D%2C%200%3D&"
         "certificaatGeldigTot="},
    };
    for (const Case& c : cases) EXPECT_EQ(service::formBody(c.fields), c.expected) << c.name;
    EXPECT_EQ(service::formBody(cases[0].fields).size(), 71U);
}

TEST(ServiceAddresses, DecodeToTheEndpointsOnTheBuiltInHost) {
    EXPECT_EQ(service::serviceHost, SERVICE_HOST);
    // Each decoded constant must equal the full https address built from SERVICE_HOST.
    EXPECT_EQ(RequestHelper::base64Decode(std::string(service::requestUrlBase64)),
              "https://" SERVICE_HOST "/certificaatbeheer/site/Tarvolinde/RequestCertificaat");
    EXPECT_EQ(RequestHelper::base64Decode(std::string(service::finishUrlBase64)),
              "https://" SERVICE_HOST
              "/certificaatbeheer/site/Tarvolinde/SetCertificaatInstallatieVoltooid");
    // Anything but canonical Base64 of UTF-8 gives the empty text, which the
    // session refuses as a bad address.
    EXPECT_EQ(RequestHelper::base64Decode("aHR0cHM6Ly9"), "");
    EXPECT_EQ(RequestHelper::base64Decode("/w=="), "");
}

// The Base64 form of the request address must be present, while neither endpoint path may occur in
// plain text.
TEST(ServiceAddresses, ThePlainAddressesAreNotInTheLibrary) {
    std::ifstream file(SERVICE_LIBRARY_FILE, std::ios::binary);
    ASSERT_TRUE(file) << "cannot read " << SERVICE_LIBRARY_FILE;
    // Binary mode and stream-buffer iterators read every byte unchanged, including zero bytes.
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    EXPECT_NE(bytes.find(std::string(service::requestUrlBase64)), std::string::npos);
    EXPECT_EQ(bytes.find("Tarvolinde/RequestCertificaat"), std::string::npos);
    EXPECT_EQ(bytes.find("Tarvolinde/SetCertificaatInstallatieVoltooid"), std::string::npos);
}

}  // namespace
