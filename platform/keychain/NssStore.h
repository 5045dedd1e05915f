#pragma once

#include <filesystem>
#include <string>

#include "platform/keychain/NssOwnership.h"
#include "platform/keychain/Pkcs12Import.h"

// The NSS database imports go to. The caller serialises every call here (the
// import lock): NSS's initialisation is process-wide state.
namespace platform::keychain {

// The NSS status of the call that just failed, errImportFailed when NSS set
// none.
OSStatus lastNssStatus();

// Opens the database in `folder` (creating cert9.db and key4.db in an empty
// folder) and keeps it open for later imports. Asking for another folder
// closes the open one first.
[[nodiscard]] OSStatus openStore(const std::filesystem::path& folder);

// "sql:" and the folder of the open store.
const std::string& openStoreName();

// The open store's key slot, ready for writing once logged in (StoreLogin): a
// new database gets the empty password; a database opened read-only is
// refused here, before anything is written, instead of failing half-way.
[[nodiscard]] OSStatus writableKeySlot(UniqueSlot& slot);

}  // namespace platform::keychain
