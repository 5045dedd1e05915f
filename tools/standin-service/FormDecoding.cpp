/*
 * Decodes form bodies into name and value pairs kept in arrival order, duplicates included;
 * formField then picks the first match by name.
 */
#include "tools/standin-service/FormDecoding.h"

namespace standin {
namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Example: "a%2Bb+c" becomes "a+b c"; an escaped "%2B" stays a plus, while a bare "+" becomes a
// blank.
std::string percentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
                   hexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

FormFields decodeForm(std::string_view body) {
    FormFields fields;
    size_t start = 0;
    // The <= lets the piece after the last "&" be read; an empty body or a trailing "&" yields an
    // empty piece, which is skipped. "x=1&&y" gives (x,1) and (y,"").
    while (start <= body.size()) {
        size_t end = body.find('&', start);
        if (end == std::string_view::npos) end = body.size();
        const std::string_view piece = body.substr(start, end - start);
        if (!piece.empty()) {
            const size_t equals = piece.find('=');
            if (equals == std::string_view::npos) {
                fields.emplace_back(percentDecode(piece), "");
            } else {
                fields.emplace_back(percentDecode(piece.substr(0, equals)),
                                    percentDecode(piece.substr(equals + 1)));
            }
        }
        start = end + 1;
    }
    return fields;
}

// A later field with the same name is never returned.
std::string formField(const FormFields& fields, const std::string& name) {
    for (const auto& [fieldName, value] : fields) {
        if (fieldName == name) return value;
    }
    return "";
}

}  // namespace standin
