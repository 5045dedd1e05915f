/*
 * Splits, replaces and searches UTF-8 text byte for byte, and percent-encodes form values; split
 * and replaceAll share one scan that resumes just past each match, so matches never overlap.
 */
#include "platform/core/Text.h"

namespace platform::text {

std::vector<std::string> split(std::string_view text, std::string_view separator) {
    // An empty separator occurs nowhere; cutting at it would never advance.
    if (separator.empty()) return {std::string(text)};
    std::vector<std::string> pieces;
    std::size_t start = 0;
    // Each search resumes after the whole separator: "a--b" at "-" finds 1, then 2, giving "a" and
    // "", and the loop's end adds the last piece "b".
    for (std::size_t at = text.find(separator); at != std::string_view::npos;
         at = text.find(separator, start)) {
        pieces.emplace_back(text.substr(start, at - start));
        start = at + separator.size();
    }
    pieces.emplace_back(text.substr(start));
    return pieces;
}

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to) {
    if (from.empty()) return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t start = 0;
    for (std::size_t at = text.find(from); at != std::string_view::npos;
         at = text.find(from, start)) {
        out.append(text.substr(start, at - start));
        out.append(to);
        // Resuming past the match means "aaa" with "aa" replaced by "b" gives "ba", and text
        // brought in by `to` is never searched again.
        start = at + from.size();
    }
    out.append(text.substr(start));
    return out;
}

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

std::string formUrlEncode(std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size());
    for (const char ch : value) {
        const auto c = static_cast<unsigned char>(ch);
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                                c == '~';
        if (unreserved) {
            out += ch;
        } else {
            out += '%';
            // The high nibble, then the low one, gives two upper-case digits: a space (0x20)
            // becomes %20, and byte 0xC3 becomes %C3.
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

}  // namespace platform::text
