#include "platform/keychain/ImportFailure.h"

#include <secerr.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "platform/keychain/StoreLocation.h"

namespace platform {
namespace {

using keychain::StoreFolder;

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

// NSS needs room for its journal and a few pages per object: less than this
// is a full disk to it.
constexpr unsigned long long kLeastRoomBytes = 64 * 1024;

// Whether cert9.db or key4.db is there but is no SQLite database: NSS only
// says that it could not open the store.
bool databaseFileDamaged(const std::string& folder) {
    static constexpr char kSqliteHeader[] = "SQLite format 3";  // with its zero byte: 16
    for (const char* name : {"/cert9.db", "/key4.db"}) {
        std::ifstream file(folder + name, std::ios::binary);
        if (!file) continue;
        char header[sizeof kSqliteHeader] = {};
        file.read(header, sizeof header);
        if (file.gcount() != 0 && std::memcmp(header, kSqliteHeader, sizeof header) != 0) {
            return true;
        }
    }
    return false;
}

// What the store's folder and its file system say about a failed write.
ImportFailure causeOnDisk(OSStatus status, const std::string& folder) {
    struct statvfs disk {};
    if (statvfs(folder.c_str(), &disk) == 0) {
        if ((disk.f_flag & ST_RDONLY) != 0) return ImportFailure::StoreReadOnly;
        if (static_cast<unsigned long long>(disk.f_bavail) * disk.f_frsize < kLeastRoomBytes) {
            return ImportFailure::DiskFull;
        }
    }
    if (status == errImportStoreReadOnly || status == SEC_ERROR_READ_ONLY ||
        access(folder.c_str(), W_OK) != 0) {
        return ImportFailure::StoreReadOnly;
    }
    if (status == SEC_ERROR_BAD_DATABASE || databaseFileDamaged(folder)) {
        return ImportFailure::StoreDamaged;
    }
    return ImportFailure::StoreRefused;
}

ImportFailure causeOf(OSStatus status, const std::string& folder) {
    switch (status) {
        case errImportNoData:
        case errImportPassphraseNotUtf8:
        case errImportNoIdentity:
        case SEC_ERROR_BAD_PASSWORD:
        case SEC_ERROR_BAD_DER:
            return ImportFailure::BundleUnusable;
        case errImportStoreOfOtherUser:
            return ImportFailure::StoreOfOtherUser;
        case errImportStorePasswordNotGiven:
            return ImportFailure::StorePasswordNotGiven;
        case errImportStoreInUse:
            return ImportFailure::StoreInUse;
        case errImportNoStore: {
            struct stat info {};
            return !folder.empty() && stat(folder.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)
                       ? ImportFailure::StoreNotAFolder
                       : ImportFailure::StoreMissing;
        }
        default:
            return causeOnDisk(status, folder);
    }
}

std::string userLineFor(ImportFailure cause, OSStatus status, const std::string& folder) {
    const std::string where = folder.empty() ? std::string() : " (" + folder + ")";
    switch (cause) {
        case ImportFailure::BundleUnusable:
            return "Het ontvangen certificaat kon niet worden verwerkt.";
        case ImportFailure::StoreMissing:
            return "De map van de certificaatopslag bestaat niet" + where + ".";
        case ImportFailure::StoreNotAFolder:
            return "De certificaatopslag is een bestand in plaats van een map" + where + ".";
        case ImportFailure::StoreOfOtherUser:
            return "De certificaatopslag is van een andere gebruiker" + where + ".";
        case ImportFailure::StoreReadOnly:
            return "De certificaatopslag is alleen-lezen" + where + ".";
        case ImportFailure::DiskFull:
            return "De schijf van de certificaatopslag is vol" + where + ".";
        case ImportFailure::StoreInUse:
            return "De certificaatopslag is in gebruik door een ander programma; sluit dat "
                   "programma en probeer het opnieuw.";
        case ImportFailure::StorePasswordNotGiven:
            return "Het wachtwoord van de certificaatopslag is niet gegeven of was onjuist.";
        case ImportFailure::StoreDamaged:
            return "De certificaatopslag is beschadigd en kan niet worden gelezen" + where + ".";
        case ImportFailure::StoreRefused:
            break;
    }
    return "De certificaatopslag weigerde het certificaat (fout " + std::to_string(status) + ")" +
           where + ".";
}

}  // namespace

ImportFailureReport explainImportFailure(OSStatus status) {
    const std::optional<StoreFolder> store = keychain::locateStore();
    const std::string folder = store ? store->path.string() : std::string();
    ImportFailureReport report;
    report.userLine = userLineFor(causeOf(status, folder), status, folder);
    report.logLine = "Import failed: " + importStatusText(status) + "; store: " + folder;
    return report;
}

}  // namespace platform
