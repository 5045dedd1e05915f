#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Builds the error text of a certificate or key operation: CR LF lines, a
// context headed by the operation's name and a colon, its key-and-value and
// message lines indented by two spaces, closed by "--" and the name.
//
//   writeRequest:
//     commonName: CommonName
//     X509_REQ_sign: error:...:RSA routines::...
//   --writeRequest
class ErrorText {
public:
    explicit ErrorText(std::string operation);
    ErrorText& value(std::string_view key, std::string_view value);
    ErrorText& message(std::string_view message);
    // Drains OpenSSL's error queue of this thread into message lines.
    ErrorText& openSslErrors();
    ErrorText& nested(const ErrorText& inner);
    std::string str() const;

private:
    std::string operation_;
    std::vector<std::string> lines_;
};

}  // namespace platform
