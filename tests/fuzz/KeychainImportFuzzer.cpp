// The keychain import fed arbitrary bundles, into a store of its own in a
// temporary folder (never the user's): whatever the bytes, the import must
// either report status 0 with the identities it added, or fail and leave the
// store holding exactly what it held before.
//
// Input: one byte n, then n bytes of passphrase (fewer if the input ends),
// then the bundle's bytes. The seeds carry the passphrase "transitSeal".
// NSS is slow: run with a small -max_len.
#include <cert.h>
#include <keyhi.h>
#include <nss.h>
#include <pk11pub.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/keychain/NssOwnership.h"
#include "platform/keychain/Pkcs12Import.h"
#include "tests/fuzz/TemporaryStore.h"

namespace {

[[noreturn]] void broken(const std::string& what) {
    std::fprintf(stderr, "broken promise of the keychain import: %s\n", what.c_str());
    abort();
}

struct CertListFree {
    void operator()(CERTCertList* list) const { CERT_DestroyCertList(list); }
};
struct KeyListFree {
    void operator()(SECKEYPrivateKeyList* list) const { SECKEY_DestroyPrivateKeyList(list); }
};

// What the store holds, as far as an import can change it: its certificates
// and its private keys. Empty before the first import has opened NSS.
struct StoreCounts {
    std::size_t certificates = 0;
    std::size_t privateKeys = 0;
    bool operator==(const StoreCounts&) const = default;
};

StoreCounts countStore() {
    StoreCounts counts;
    if (NSS_IsInitialized() == PR_FALSE) return counts;
    const platform::keychain::UniqueSlot slot(PK11_GetInternalKeySlot());
    if (!slot) broken("no internal key slot");
    const std::unique_ptr<CERTCertList, CertListFree> certificates(
        PK11_ListCertsInSlot(slot.get()));
    if (certificates) {
        for (CERTCertListNode* node = CERT_LIST_HEAD(certificates.get());
             !CERT_LIST_END(node, certificates.get()); node = CERT_LIST_NEXT(node)) {
            ++counts.certificates;
        }
    }
    const std::unique_ptr<SECKEYPrivateKeyList, KeyListFree> keys(
        PK11_ListPrivKeysInSlot(slot.get(), nullptr, nullptr));
    if (keys) {
        for (SECKEYPrivateKeyListNode* node = PRIVKEY_LIST_HEAD(keys.get());
             !PRIVKEY_LIST_END(node, keys.get()); node = PRIVKEY_LIST_NEXT(node)) {
            ++counts.privateKeys;
        }
    }
    return counts;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_support::useTemporaryStore();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t passphraseLength = std::min<std::size_t>(data[0], size - 1);
    const char* rest = reinterpret_cast<const char*>(data + 1);
    const std::string passphrase(rest, passphraseLength);
    const std::string bundle(rest + passphraseLength, size - 1 - passphraseLength);

    const StoreCounts before = countStore();
    std::vector<platform::ImportedItem> items;
    const platform::OSStatus status = platform::SecPKCS12Import(
        bundle, {{platform::kSecImportExportPassphrase, passphrase}}, items);
    const StoreCounts after = countStore();

    if (status == platform::errSecSuccess) {
        if (items.empty()) broken("status 0 without an imported item");
        for (const platform::ImportedItem& item : items) {
            if (!item.contains(platform::kSecImportItemLabel)) broken("an item without a label");
        }
        if (after.privateKeys < before.privateKeys || after.certificates < before.certificates) {
            broken("a successful import removed something from the store");
        }
        return 0;
    }
    if (!items.empty()) broken("failure " + platform::importStatusText(status) + " with items");
    if (after != before) {
        broken("failure " + platform::importStatusText(status) + " changed the store: " +
               std::to_string(before.certificates) + "/" + std::to_string(before.privateKeys) +
               " certificates/keys before, " + std::to_string(after.certificates) + "/" +
               std::to_string(after.privateKeys) + " after");
    }
    return 0;
}
