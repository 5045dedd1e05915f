/*
 * The last shared owner frees the adopted key with EVP_PKEY_free.
 */
#include "platform/crypto/PrivateKey.h"

#include <openssl/evp.h>

namespace platform {

PrivateKey::PrivateKey(EVP_PKEY* adopted) : key_(adopted, EVP_PKEY_free) {}

}  // namespace platform
