#pragma once

#include <string>

#include "platform/keychain/Pkcs12Decoder.h"
#include "platform/keychain/Pkcs12Import.h"

namespace platform::keychain {

// The item reported for an imported leaf, read back from the store: its
// nickname there is the label. errImportIncomplete when the store does not
// hold the certificate under a nickname with its private key.
[[nodiscard]] OSStatus describeIdentity(const BundleCertificate& leaf, const std::string& store,
                                        ImportedItem& item);

}  // namespace platform::keychain
