#include "platform/core/Text.h"

namespace platform::text {
namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;

struct Decoded {
    bool valid;
    char32_t codePoint;  // meaningful only when valid
    std::size_t length;  // bytes consumed; at least 1
};

// Decodes the sequence at `pos` by the well-formed byte sequences of Unicode's
// table 3-7, which excludes overlong forms, surrogates and everything past
// U+10FFFF by the ranges allowed for the second byte. An ill-formed sequence
// consumes its maximal valid prefix (at least one byte), so that each one
// stands for exactly one U+FFFD, as Unicode recommends for substitution.
Decoded decodeAt(std::string_view bytes, std::size_t pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(pos);
    if (lead < 0x80) return {true, lead, 1};

    std::size_t count = 0;
    unsigned char secondLow = 0x80;
    unsigned char secondHigh = 0xBF;
    char32_t codePoint = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        count = 2;
        codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        count = 3;
        codePoint = lead & 0x0F;
        if (lead == 0xE0) secondLow = 0xA0;   // below: overlong
        if (lead == 0xED) secondHigh = 0x9F;  // above: surrogates D800..DFFF
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        count = 4;
        codePoint = lead & 0x07;
        if (lead == 0xF0) secondLow = 0x90;   // below: overlong
        if (lead == 0xF4) secondHigh = 0x8F;  // above: past U+10FFFF
    } else {
        return {false, 0, 1};  // a continuation byte, C0, C1 or F5..FF
    }

    for (std::size_t k = 1; k < count; ++k) {
        const std::size_t i = pos + k;
        const unsigned char low = k == 1 ? secondLow : 0x80;
        const unsigned char high = k == 1 ? secondHigh : 0xBF;
        if (i >= bytes.size() || byte(i) < low || byte(i) > high) return {false, 0, k};
        codePoint = codePoint << 6 | (byte(i) & 0x3F);
    }
    return {true, codePoint, count};
}

}  // namespace

bool isValidUtf8(std::string_view bytes) {
    for (std::size_t pos = 0; pos < bytes.size();) {
        const Decoded d = decodeAt(bytes, pos);
        if (!d.valid) return false;
        pos += d.length;
    }
    return true;
}

std::optional<std::string> utf8Text(std::string_view bytes) {
    if (!isValidUtf8(bytes)) return std::nullopt;
    return std::string(bytes);
}

// Ill-formed input counts one unit per U+FFFD that toUtf16 would put in its
// place, so that utf16Length(x) == toUtf16(x).size() for every input.
std::size_t utf16Length(std::string_view utf8) {
    std::size_t units = 0;
    for (std::size_t pos = 0; pos < utf8.size();) {
        const Decoded d = decodeAt(utf8, pos);
        units += d.valid && d.codePoint > 0xFFFF ? 2 : 1;
        pos += d.length;
    }
    return units;
}

std::u16string toUtf16(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
        const Decoded d = decodeAt(utf8, pos);
        const char32_t c = d.valid ? d.codePoint : kReplacementCharacter;
        if (c > 0xFFFF) {
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
        pos += d.length;
    }
    return out;
}

std::string fromUtf16(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    const auto append = [&out](char32_t c) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | c >> 18);
            out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    };
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        const char16_t unit = utf16[i];
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
        if (high && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
            append(0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                   (static_cast<char32_t>(utf16[i + 1]) - 0xDC00));
            ++i;
        } else if (high || low) {
            append(kReplacementCharacter);
        } else {
            append(unit);
        }
    }
    return out;
}

}  // namespace platform::text
