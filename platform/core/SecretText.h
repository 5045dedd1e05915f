#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

namespace platform {

// A password on its way from the user to the store: held in one buffer of its
// own, which is wiped when the object goes. Never logged, never copied.
class SecretText {
public:
    explicit SecretText(std::string_view text);
    SecretText(SecretText&& other) noexcept;
    SecretText& operator=(SecretText&& other) noexcept;
    SecretText(const SecretText&) = delete;
    SecretText& operator=(const SecretText&) = delete;
    ~SecretText();

    // Zero-terminated.
    const char* c_str() const { return bytes_ ? bytes_.get() : ""; }

private:
    void wipe();

    std::unique_ptr<char[]> bytes_;
    std::size_t size_ = 0;
};

}  // namespace platform
