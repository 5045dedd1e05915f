#include "platform/keychain/PasswordItem.h"

#include <string.h>

#include <cstdint>

namespace platform::keychain {
namespace {

// Decodes one UTF-8 sequence at `at`; rejects overlong forms, surrogates and
// anything past U+10FFFF.
std::optional<char32_t> nextCodePoint(std::string_view text, std::size_t& at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        ++at;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        return std::nullopt;
    }
    if (text.size() - at < length) return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return std::nullopt;
        value = (value << 6) | (byte(at + i) & 0x3F);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return std::nullopt;
    }
    at += length;
    return value;
}

}  // namespace

std::optional<PasswordItem> PasswordItem::fromUtf8(std::string_view text) {
    // UTF-16 takes at most two bytes per UTF-8 byte (ASCII doubles, a
    // four-byte sequence becomes a four-byte surrogate pair). Reserving that
    // and the terminator up front means the vector never reallocates and so
    // never leaves an unwiped copy of the password behind.
    std::vector<unsigned char> bytes;
    bytes.reserve(text.size() * 2 + 2);
    PasswordItem item(std::move(bytes));
    const auto put = [&item](std::uint16_t unit) {
        item.bytes_.push_back(static_cast<unsigned char>(unit >> 8));
        item.bytes_.push_back(static_cast<unsigned char>(unit & 0xFF));
    };
    for (std::size_t at = 0; at < text.size();) {
        const std::optional<char32_t> codePoint = nextCodePoint(text, at);
        if (!codePoint) return std::nullopt;
        if (*codePoint >= 0x10000) {
            const char32_t offset = *codePoint - 0x10000;
            put(static_cast<std::uint16_t>(0xD800 + (offset >> 10)));
            put(static_cast<std::uint16_t>(0xDC00 + (offset & 0x3FF)));
        } else {
            put(static_cast<std::uint16_t>(*codePoint));
        }
    }
    put(0);
    return item;
}

PasswordItem::PasswordItem(PasswordItem&& other) noexcept : bytes_(std::move(other.bytes_)) {
    other.bytes_.clear();
}

PasswordItem::~PasswordItem() {
    wipe();
}

void PasswordItem::wipe() {
    // explicit_bzero: a plain memset before the free may be optimised away.
    if (!bytes_.empty()) explicit_bzero(bytes_.data(), bytes_.size());
}

}  // namespace platform::keychain
