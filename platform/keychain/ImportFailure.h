#pragma once

#include <string>

#include "platform/keychain/Pkcs12Import.h"

// Why an import failed, told to the user in words they can act on and to the
// system log with the NSS status and the store's folder.
namespace platform {

enum class ImportFailure {
    BundleUnusable,         // the bundle's bytes, passphrase or contents
    StoreMissing,           // the store's folder does not exist
    StoreNotAFolder,        // the store's path is a file
    StoreOfOtherUser,       // the folder belongs to another user
    StoreReadOnly,          // read-only file system or no write permission
    DiskFull,               // no room left on the store's file system
    StoreInUse,             // another program kept the store busy
    StorePasswordNotGiven,  // cancelled, or wrong too often
    StoreDamaged,           // the database files cannot be read as one
    StoreRefused,           // anything else the store refused
};

struct ImportFailureReport {
    ImportFailure cause = ImportFailure::StoreRefused;
    std::string userLine;  // Dutch, one line, for the details log
    std::string logLine;   // "Import failed: <status>; store: <folder>"
};

// Explains a status other than 0 of SecPKCS12Import, looking at the store that
// the store setting names as it is now (the import has just given up on it).
ImportFailureReport explainImportFailure(OSStatus status);

}  // namespace platform
