#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Builds the error text of a certificate or key operation: every line ends in
// CR LF, the last one included; a context headed by the operation's name and a
// colon, its key-and-value and message lines indented by two spaces, closed by
// "--" and the name. A nested context is indented like a line of its parent.
//
//   buildChain:
//     subject: CN=Jansen
//     verify:
//       error: certificate signature failure
//       depth: 0
//     --verify
//   --buildChain
//
// Line breaks inside a key, value or message become blanks.
class ErrorText {
public:
    explicit ErrorText(std::string operation);
    ErrorText& value(std::string_view key, std::string_view value);
    ErrorText& message(std::string_view message);
    // Drains OpenSSL's error queue of this thread into message lines. Call it
    // right where the failing OpenSSL call returned.
    ErrorText& openSslErrors();
    ErrorText& nested(const ErrorText& inner);
    std::string str() const;

private:
    std::string operation_;
    std::vector<std::string> lines_;
};

}  // namespace platform
