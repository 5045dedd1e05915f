#include "platform/keychain/Pkcs12Import.h"

#include <prerror.h>

#include <algorithm>
#include <mutex>
#include <utility>

#include "platform/core/ProcessEnding.h"
#include "platform/keychain/IdentityItem.h"
#include "platform/keychain/ImportUndo.h"
#include "platform/keychain/NssStore.h"
#include "platform/keychain/Pkcs12Decoder.h"
#include "platform/keychain/StoreLocation.h"
#include "platform/keychain/StoreLock.h"
#include "platform/keychain/StoreLogin.h"

namespace platform {
namespace {

using namespace keychain;

// One import at a time in this process: NSS's initialisation is
// process-wide, and an import notes the store's contents before it writes so
// that it can undo a failure. Other processes are kept out by the StoreLock.
// Never destroyed, like the open store it guards.
std::mutex& importLock() {
    static std::mutex& lock = *new std::mutex;
    return lock;
}

// Opens the store once no other process is writing to it and logs in to it;
// `storeLock` then keeps other installers out until the import is done.
OSStatus openStoreForImport(std::optional<StoreLock>& storeLock, UniqueSlot& slot,
                            std::optional<StoreLogin>& login) {
    const std::optional<StoreFolder> folder = locateStore();
    if (!folder) return errImportNoStore;
    if (const OSStatus status = prepareStoreFolder(*folder); status != errSecSuccess) return status;
    storeLock.emplace(folder->path);
    if (const OSStatus status = storeLock->take(); status != errSecSuccess) return status;
    if (const OSStatus status = openStore(folder->path); status != errSecSuccess) return status;
    if (const OSStatus status = writableKeySlot(slot); status != errSecSuccess) return status;
    login.emplace(slot.get());
    return login->logIn(*storeLock, folder->path.string());
}

OSStatus importIdentities(Pkcs12Decoder& decoder, PK11SlotInfo* slot,
                          std::vector<ImportedItem>& items) {
    std::vector<BundleCertificate> certificates;
    if (const OSStatus status = decoder.certificates(certificates); status != errSecSuccess) {
        return status;
    }
    // A bundle of certificates alone, or a key whose certificate is missing,
    // is no identity: refused before anything is written.
    const auto isLeaf = [](const BundleCertificate& c) { return c.hasKey; };
    if (std::none_of(certificates.begin(), certificates.end(), isLeaf)) return errImportNoIdentity;
    if (const OSStatus status = decoder.nameCertificates(); status != errSecSuccess) return status;

    ImportUndo undo(slot, certificates);
    OSStatus status = decoder.importIntoStore();
    std::vector<ImportedItem> imported;
    for (const BundleCertificate& leaf : certificates) {
        if (status != errSecSuccess) break;
        if (!leaf.hasKey) continue;
        status = describeIdentity(leaf, openStoreName(), imported.emplace_back());
    }
    if (status != errSecSuccess) {
        undo.run();
        return status;
    }
    items = std::move(imported);
    return errSecSuccess;
}

}  // namespace

OSStatus SecPKCS12Import(const std::optional<std::string>& bytes, const ImportOptions& options,
                         std::vector<ImportedItem>& items) {
    items.clear();
    if (!bytes || bytes->empty()) return errImportNoData;
    const auto passphrase = options.find(kSecImportExportPassphrase);
    std::optional<PasswordItem> password =
        PasswordItem::fromUtf8(passphrase != options.end() ? passphrase->second : "");
    if (!password) return errImportPassphraseNotUtf8;

    const std::lock_guard<std::mutex> lock(importLock());
    // Nothing new is written once the program ends; an import that has begun
    // (it holds the lock) finishes first.
    if (processIsEnding()) return errImportProcessEnding;
    // Let go of in the reverse order: logged out, then the store let go of.
    std::optional<StoreLock> storeLock;
    UniqueSlot slot;
    std::optional<StoreLogin> login;
    if (const OSStatus status = openStoreForImport(storeLock, slot, login);
        status != errSecSuccess) {
        return status;
    }
    Pkcs12Decoder decoder(slot.get(), std::move(*password));
    if (const OSStatus status = decoder.decode(*bytes); status != errSecSuccess) return status;
    // The user may have ended the program while asked for the store's password.
    if (processIsEnding()) return errImportProcessEnding;
    return importIdentities(decoder, slot.get(), items);
}

std::string importStatusText(OSStatus status) {
    static constexpr std::pair<OSStatus, const char*> kOwnStatuses[] = {
        {errSecSuccess, "success"},
        {errImportNoData, "no bundle bytes"},
        {errImportPassphraseNotUtf8, "passphrase is not UTF-8"},
        {errImportNoStore, "store folder missing"},
        {errImportStoreOfOtherUser, "store belongs to another user"},
        {errImportStorePasswordNotGiven, "store password not given"},
        {errImportStoreReadOnly, "store is read-only"},
        {errImportNoIdentity, "bundle holds no certificate with its key"},
        {errImportIncomplete, "store lacks the identity after the import"},
        {errImportFailed, "NSS failed without an error code"},
        {errImportStoreInUse, "store is in use by another program"},
        {errImportProcessEnding, "the program is ending"},
    };
    const char* name = PR_ErrorToName(status);
    for (const auto& [own, text] : kOwnStatuses) {
        if (own == status) name = text;
    }
    return std::to_string(status) + " " + (name != nullptr ? name : "unknown NSS error");
}

}  // namespace platform
