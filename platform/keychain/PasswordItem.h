#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace platform::keychain {

// A PKCS#12 password in the form NSS's decoder takes it: the text as UTF-16
// big-endian followed by two zero bytes (RFC 7292, appendix B.1). NSS's own
// conversion helper writes host byte order, which on x86 gives a password
// that never matches. The bytes are wiped when the object goes.
class PasswordItem {
public:
    // nullopt when the text is not well-formed UTF-8.
    static std::optional<PasswordItem> fromUtf8(std::string_view text);

    PasswordItem(PasswordItem&& other) noexcept;
    PasswordItem& operator=(PasswordItem&&) = delete;
    PasswordItem(const PasswordItem&) = delete;
    PasswordItem& operator=(const PasswordItem&) = delete;
    ~PasswordItem();

    unsigned char* data() { return bytes_.data(); }
    std::size_t size() const { return bytes_.size(); }

private:
    explicit PasswordItem(std::vector<unsigned char> bytes) : bytes_(std::move(bytes)) {}
    void wipe();

    std::vector<unsigned char> bytes_;
};

}  // namespace platform::keychain
