/*
 * Undoes a failed import by comparing the slot before and after it. The constructor notes, for
 * each bundle certificate, whether that certificate was already in the slot and, for one with a
 * key, whether its private key was too. run() looks each one up again and deletes only what was
 * absent before and present now. The noted SECItems point into the caller's certificate bytes, so
 * that vector must outlive run(). Failed deletions are ignored.
 */
#include "platform/keychain/ImportUndo.h"

#include <certdb.h>

namespace platform::keychain {
namespace {

UniqueCertificate certificateInStore(PK11SlotInfo* slot, const SECItem& der) {
    return UniqueCertificate(PK11_FindCertFromDERCertItem(slot, &der, nullptr));
}

// The handle of the private key in `slot` that fits the certificate's public
// key, or CK_INVALID_HANDLE. Works for a certificate that is not in the store.
CK_OBJECT_HANDLE keyInStore(PK11SlotInfo* slot, SECItem& der) {
    CK_OBJECT_HANDLE key = CK_INVALID_HANDLE;
    const UniqueSlot keySlot(PK11_KeyForDERCertExists(&der, &key, nullptr));
    // The key NSS finds may sit in another slot; only a key in this slot counts.
    return keySlot && keySlot.get() == slot ? key : CK_INVALID_HANDLE;
}

}  // namespace

ImportUndo::ImportUndo(PK11SlotInfo* slot, const std::vector<BundleCertificate>& certificates)
    : slot_(slot) {
    for (const BundleCertificate& certificate : certificates) {
        Noted noted;
        noted.der.type = siBuffer;
        noted.der.data = const_cast<unsigned char*>(certificate.der.data());
        noted.der.len = static_cast<unsigned>(certificate.der.size());
        noted.certificateWasThere = certificateInStore(slot_, noted.der) != nullptr;
        noted.hasKey = certificate.hasKey;
        noted.keyWasThere = noted.hasKey && keyInStore(slot_, noted.der) != CK_INVALID_HANDLE;
        noted_.push_back(noted);
    }
}

void ImportUndo::run() {
    for (Noted& noted : noted_) {
        if (!noted.certificateWasThere) {
            // Looked up again because the import may have written it; a certificate that was there
            // before is never touched.
            if (const UniqueCertificate added = certificateInStore(slot_, noted.der)) {
                (void)SEC_DeletePermCertificate(added.get());
            }
        }
        if (noted.hasKey && !noted.keyWasThere) {
            if (const CK_OBJECT_HANDLE added = keyInStore(slot_, noted.der);
                added != CK_INVALID_HANDLE) {
                (void)PK11_DestroyTokenObject(slot_, added);
            }
        }
    }
}

}  // namespace platform::keychain
