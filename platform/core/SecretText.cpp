/*
 * Keeps a password in one heap buffer of its own and zeroes that buffer before it is released, on
 * destruction or when a move assignment replaces it.
 */
#include "platform/core/SecretText.h"

#include <string.h>

#include <utility>

namespace platform {

SecretText::SecretText(std::string_view text)
    : bytes_(std::make_unique<char[]>(text.size() + 1)), size_(text.size()) {
    // make_unique zeroes all size + 1 bytes, so the last one stays the terminator that c_str()
    // needs.
    memcpy(bytes_.get(), text.data(), text.size());
}

SecretText::SecretText(SecretText&& other) noexcept
    : bytes_(std::move(other.bytes_)), size_(std::exchange(other.size_, 0)) {}

SecretText& SecretText::operator=(SecretText&& other) noexcept {
    if (this != &other) {
        wipe();
        bytes_ = std::move(other.bytes_);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

SecretText::~SecretText() {
    wipe();
}

void SecretText::wipe() {
    // explicit_bzero: a plain memset before the free may be optimised away.
    if (bytes_) explicit_bzero(bytes_.get(), size_);
}

}  // namespace platform
