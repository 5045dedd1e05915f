#pragma once

#include <ctime>
#include <string>

#include "tools/standin-service/CertificateAuthority.h"
#include "tools/standin-service/FormDecoding.h"

namespace standin {

struct CertificateRequestAnswer {
    std::string body;       // the XML reply, always with status 200
    std::string issuedPem;  // the certificate handed out; "" when refused
};

enum class IssuedKey {
    Requested,  // the key of the request, as a real service does
    Other,      // a key of the stand-in's own: the certificate fits no key the client holds
};

// What the web service answers a certificate request form: a certificate
// between <Base64Certificate> tags for a well-formed request with both codes,
// else a Dutch message between <Foutbericht> tags.
CertificateRequestAnswer answerCertificateRequest(const FormFields& form,
                                                  const CertificateAuthority& authority,
                                                  IssuedKey issuedKey);

// The subject CN of an issued certificate: "<user number>-<DD><MMM><YY>-<serial>", the
// date being the certificate's expiry (UTC) with the Dutch month abbreviation.
std::string certificateLabel(const std::string& userNumber, std::time_t notAfter,
                             const std::string& serialHex);

}  // namespace standin
