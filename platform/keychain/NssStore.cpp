#include "platform/keychain/NssStore.h"

#include <nss.h>
#include <prerror.h>

namespace platform::keychain {
namespace {

struct OpenStore {
    NSSInitContext* context = nullptr;
    std::string name;
};

// NSS stays initialised until the process ends; later imports reuse it.
// Never destroyed: the URL session's thread reads it during an import.
OpenStore& openStoreState() {
    static OpenStore& state = *new OpenStore;
    return state;
}

}  // namespace

OSStatus lastNssStatus() {
    const PRErrorCode code = PORT_GetError();
    return code != 0 ? code : errImportFailed;
}

OSStatus openStore(const std::filesystem::path& folder) {
    OpenStore& store = openStoreState();
    const std::string name = "sql:" + folder.string();
    if (store.context != nullptr && store.name == name) return errSecSuccess;
    if (store.context != nullptr) {
        // Fails with SEC_ERROR_BUSY while an NSS object of the old store is
        // still held; the old store then stays open and this import fails.
        if (NSS_ShutdownContext(store.context) != SECSuccess) return lastNssStatus();
        store.context = nullptr;
        store.name.clear();
    }
    PORT_SetError(0);
    // No root-certificate module: the import needs no trust anchors, and
    // loading libnssckbi only costs time.
    store.context = NSS_InitContext(name.c_str(), "", "", SECMOD_DB, nullptr, NSS_INIT_NOROOTINIT);
    if (store.context == nullptr) return lastNssStatus();
    store.name = name;
    return errSecSuccess;
}

const std::string& openStoreName() {
    return openStoreState().name;
}

OSStatus writableKeySlot(UniqueSlot& slot) {
    slot.reset(PK11_GetInternalKeySlot());
    if (!slot) return lastNssStatus();
    if (PK11_IsReadOnly(slot.get())) return errImportStoreReadOnly;
    if (PK11_NeedUserInit(slot.get())) {
        // A database NSS has just created has no password yet; until it has
        // one (the empty one, as `certutil -N --empty-password` sets) every
        // key import fails with SEC_ERROR_PKCS12_UNABLE_TO_IMPORT_KEY.
        if (PK11_InitPin(slot.get(), nullptr, "") != SECSuccess) return lastNssStatus();
    }
    return errSecSuccess;
}

}  // namespace platform::keychain
