/*
 * Builds the nested, indented error text. The constructor keeps the operation's name, and value(),
 * message(), openSslErrors() and nested() append lines in the order they are called. str() then
 * frames those lines with the heading and the closing line. Every piece is made one line before it
 * is stored, so str() only adds the indent and CR LF.
 */
#include "platform/crypto/ErrorText.h"

#include <openssl/err.h>

#include <array>

namespace platform {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kIndent = "  ";

// The text is read line by line (the details log shows it as it stands), so a
// line break inside a value would start a line outside the format.
std::string oneLine(std::string_view text) {
    std::string line(text);
    for (char& c : line) {
        if (c == '\r' || c == '\n') c = ' ';
    }
    return line;
}

}  // namespace

ErrorText::ErrorText(std::string operation) : operation_(oneLine(operation)) {}

ErrorText& ErrorText::value(std::string_view key, std::string_view value) {
    lines_.push_back(oneLine(key) + ": " + oneLine(value));
    return *this;
}

ErrorText& ErrorText::message(std::string_view message) {
    lines_.push_back(oneLine(message));
    return *this;
}

ErrorText& ErrorText::openSslErrors() {
    const char* data = nullptr;
    int flags = 0;
    // ERR_get_error_all takes the oldest entry off the queue and returns 0 once it is empty, which
    // ends the loop. data and flags are rewritten for each entry.
    while (const unsigned long code = ERR_get_error_all(nullptr, nullptr, nullptr, &data, &flags)) {
        std::array<char, 256> buffer{};
        ERR_error_string_n(code, buffer.data(), buffer.size());
        std::string line = buffer.data();
        if (data != nullptr && (flags & ERR_TXT_STRING) != 0 && *data != '\0') {
            line += " (";
            line += data;
            line += ")";
        }
        message(line);
    }
    return *this;
}

ErrorText& ErrorText::nested(const ErrorText& inner) {
    // The inner lines get one indent here and str() adds another, so an inner "depth: 0" comes out
    // as "    depth: 0", one level below the inner heading.
    lines_.push_back(inner.operation_ + ":");
    for (const std::string& line : inner.lines_) lines_.push_back(std::string(kIndent) + line);
    lines_.push_back("--" + inner.operation_);
    return *this;
}

std::string ErrorText::str() const {
    std::string text = operation_ + ":" + std::string(kLineEnd);
    for (const std::string& line : lines_) {
        text += kIndent;
        text += line;
        text += kLineEnd;
    }
    text += "--" + operation_ + std::string(kLineEnd);
    return text;
}

}  // namespace platform
