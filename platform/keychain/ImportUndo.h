#pragma once

#include <vector>

#include "platform/keychain/NssOwnership.h"
#include "platform/keychain/Pkcs12Decoder.h"

namespace platform::keychain {

// NSS writes a bundle's key and certificates one object at a time and stops
// at the first write that fails (a full disk, a database turned read-only),
// leaving what it wrote: typically the private key without its certificate.
// Noted before the import, this takes back exactly what the import added.
class ImportUndo {
public:
    ImportUndo(PK11SlotInfo* slot, const std::vector<BundleCertificate>& certificates);

    // Deletes each of the bundle's certificates and keys that was not in the
    // store before, as far as the store lets it: the import has failed
    // either way.
    void run();

private:
    struct Noted {
        SECItem der;  // points into the caller's BundleCertificate
        bool certificateWasThere = false;
        bool hasKey = false;
        bool keyWasThere = false;
    };

    PK11SlotInfo* slot_;
    std::vector<Noted> noted_;
};

}  // namespace platform::keychain
