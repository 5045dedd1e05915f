/*
 * Standard Base64 with '=' padding. Encoding packs each three bytes into a 24-bit group and emits
 * four six-bit digits. Decoding reverses this through a 256-entry table built at compile time from
 * the same alphabet. It rejects bad lengths, foreign characters and non-zero leftover bits.
 */
#include <array>
#include <cstdint>

#include "platform/core/Text.h"

namespace platform::text {
namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr int kNotInAlphabet = -1;

// Every byte outside the alphabet, '=' included, maps to kNotInAlphabet, so padding is never read
// as a digit.
constexpr std::array<int, 256> makeDecodeTable() {
    std::array<int, 256> table{};
    table.fill(kNotInAlphabet);
    for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int>(i);
    }
    return table;
}

constexpr std::array<int, 256> kDecodeTable = makeDecodeTable();

}  // namespace

std::string base64Encode(std::string_view bytes) {
    const auto byteAt = [&](std::size_t i) -> std::uint32_t {
        return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0;
    };
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::uint32_t group = byteAt(i) << 16 | byteAt(i + 1) << 8 | byteAt(i + 2);
        // For example, "Ma" gives group 0x4D6100 with 2 bytes present: digits 19, 22 and 4, then
        // one '=', which is "TWE=".
        const std::size_t present = bytes.size() - i;  // 1, 2 or more bytes in this group
        out += kAlphabet[group >> 18 & 0x3F];
        out += kAlphabet[group >> 12 & 0x3F];
        out += present >= 2 ? kAlphabet[group >> 6 & 0x3F] : '=';
        out += present >= 3 ? kAlphabet[group & 0x3F] : '=';
    }
    return out;
}

std::optional<std::string> base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::size_t fill = 0;
    // Only trailing '=' count as fill. "TWE=" gives fill 1, so its last group has 3 digits. An
    // empty text skips the loop and yields no bytes.
    if (!text.empty() && text.back() == '=') fill = text[text.size() - 2] == '=' ? 2 : 1;

    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool lastGroup = i + 4 == text.size();
        const std::size_t digits = lastGroup ? 4 - fill : 4;
        std::uint32_t group = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            int value = 0;
            // Digits past `digits` stay 0 so the other bits keep their places; "TWE=" rebuilds
            // 0x4D6100.
            if (k < digits) {
                value = kDecodeTable[static_cast<unsigned char>(text[i + k])];
                if (value == kNotInAlphabet) return std::nullopt;  // also "=" inside the text
            }
            group = group << 6 | static_cast<std::uint32_t>(value);
        }
        // RFC 4648 section 3.5: the bits that the fill leaves over must be zero,
        // or two different texts would decode to the same bytes.
        if (lastGroup && fill == 1 && (group & 0xFF) != 0) return std::nullopt;
        if (lastGroup && fill == 2 && (group & 0xFFFF) != 0) return std::nullopt;

        out += static_cast<char>(group >> 16 & 0xFF);
        // Fill 1 leaves 3 digits and 2 bytes, and fill 2 leaves 2 digits and 1 byte.
        if (digits >= 3) out += static_cast<char>(group >> 8 & 0xFF);
        if (digits == 4) out += static_cast<char>(group & 0xFF);
    }
    return out;
}

}  // namespace platform::text
