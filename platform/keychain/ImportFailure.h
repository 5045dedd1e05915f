#pragma once

#include <string>

#include "platform/keychain/Pkcs12Import.h"

// Why an import failed, told to the user in words they can act on and to the
// system log with the NSS status and the store's folder.
namespace platform {

struct ImportFailureReport {
    std::string userLine;  // Dutch, one line, for the details log
    std::string logLine;   // "Import failed: <status>; store: <folder>"
};

// Explains a status other than 0 of SecPKCS12Import, looking at the store that
// the store setting names as it is now (the import has just given up on it).
ImportFailureReport explainImportFailure(OSStatus status);

}  // namespace platform
