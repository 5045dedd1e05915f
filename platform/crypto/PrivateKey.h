#pragma once

#include <memory>

typedef struct evp_pkey_st EVP_PKEY;

namespace platform {

// A private key as the key-pair generator exports it. Shares ownership of the
// underlying OpenSSL key. The key never leaves the process in the clear.
class PrivateKey {
public:
    explicit PrivateKey(EVP_PKEY* adopted);  // takes ownership
    EVP_PKEY* get() const { return key_.get(); }

private:
    std::shared_ptr<EVP_PKEY> key_;
};

}  // namespace platform
