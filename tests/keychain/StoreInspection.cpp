/*
 * Reads an NSS database folder by running certutil, pk12util and openssl through the shell, and
 * turns their output into strings, counts, maps and key moduli the tests compare. Every folder
 * goes through database, which prefixes sql: and single-quotes it. Listings and folder digests are
 * taken before and after a call and compared as whole strings.
 */
#include "tests/keychain/StoreInspection.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>

#include "tests/keychain/Shell.h"
#include "tests/support/TempDir.h"
#include "tests/support/TempNssDatabase.h"

namespace keychain_test {
namespace {

using testing_support::runCommand;

std::string database(const std::filesystem::path& folder) {
    return shellQuoted("sql:" + folder.string());
}

}  // namespace

std::string storeListing(const std::filesystem::path& folder, const std::string& passwordFile) {
    // With no password file, no -f is passed.
    const std::string password = passwordFile.empty() ? "" : " -f " + shellQuoted(passwordFile);
    int certificates = 0;
    int keys = 0;
    std::string listing = runCommand("certutil -L -d " + database(folder) + " 2>&1", &certificates);
    listing +=
        runCommand("certutil -K -d " + database(folder) + password + " 2>&1 </dev/null", &keys);
    // Appending both exit statuses, e.g. "(exit 0/0)", keeps a failing listing distinct from an
    // empty one that succeeded.
    return listing + "(exit " + std::to_string(certificates) + "/" + std::to_string(keys) + ")";
}

std::string folderContents(const std::filesystem::path& folder) {
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        // Entries that are not regular files count as zero bytes; only the name, size and
        // std::hash of the bytes are kept.
        const std::string bytes = entry.is_regular_file() ? readFile(entry.path()) : "";
        entries.push_back(entry.path().filename().string() + " " + std::to_string(bytes.size()) +
                          " " + std::to_string(std::hash<std::string>{}(bytes)));
    }
    // Sorting removes the unspecified order of directory_iterator from the comparison.
    std::sort(entries.begin(), entries.end());
    std::string contents;
    for (const std::string& entry : entries) contents += entry + "\n";
    return contents;
}

std::map<std::string, std::string> certificatesInStore(const std::filesystem::path& folder) {
    std::istringstream listing(runCommand("certutil -L -d " + database(folder) + " 2>/dev/null"));
    std::map<std::string, std::string> certificates;
    std::string line;
    // Skips the four header lines that certutil -L prints before the first certificate.
    for (int header = 0; header < 4 && std::getline(listing, line); ++header) {
    }
    while (std::getline(listing, line)) {
        // "<nickname, padded>   <trust>": the trust is the last word.
        const auto end = line.find_last_not_of(' ');
        if (end == std::string::npos) continue;
        // Trust is the word after the last space, and the nickname runs to the last non-space
        // before it, so a nickname such as "Jan Jansen" stays whole.
        const auto start = line.find_last_of(' ', end);
        if (start == std::string::npos) continue;
        const auto nicknameEnd = line.find_last_not_of(' ', start);
        certificates[line.substr(0, nicknameEnd + 1)] = line.substr(start + 1, end - start);
    }
    return certificates;
}

int keysInStore(const std::filesystem::path& folder) {
    std::istringstream listing(
        runCommand("certutil -K -d " + database(folder) + " 2>/dev/null </dev/null"));
    int keys = 0;
    std::string line;
    while (std::getline(listing, line)) keys += line.starts_with("<") ? 1 : 0;
    return keys;
}

std::vector<std::string> exportedKeyModuli(const std::filesystem::path& folder,
                                           const std::string& nickname) {
    const testing_support::TempDir work;
    const auto p12 = work.path() / "export.p12";
    const auto keys = work.path() / "keys.pem";
    const auto emptyPassword = work.path() / "empty";
    // The empty file is handed to pk12util as the database password, so a store without a password
    // needs no prompt.
    std::ofstream(emptyPassword).close();
    int status = 0;
    const std::string exported = runCommand(
        "pk12util -o " + shellQuoted(p12.string()) + " -n " + shellQuoted(nickname) + " -d " +
            database(folder) + " -W export -k " + shellQuoted(emptyPassword.string()) + " 2>&1",
        &status);
    // A failed export, e.g. an unknown nickname, gives an empty list rather than an error.
    if (status != 0) return {};
    runCommand("openssl pkcs12 -in " + shellQuoted(p12.string()) +
                   " -nocerts -nodes -passin pass:export -out " + shellQuoted(keys.string()) +
                   " 2>&1",
               &status);
    if (status != 0) throw std::runtime_error("openssl cannot read pk12util's export");

    // One `openssl rsa` per key: it reads only the first key of a file.
    std::vector<std::string> moduli;
    std::istringstream pem(readFile(keys));
    std::string line;
    std::string block;
    while (std::getline(pem, line)) {
        // A BEGIN line restarts the block, so the attribute lines openssl writes between keys are
        // dropped.
        if (line.starts_with("-----BEGIN")) block.clear();
        block += line + "\n";
        if (!line.starts_with("-----END")) continue;
        // Each key gets its own file, numbered by how many moduli are already collected: key0.pem,
        // key1.pem and so on.
        const auto keyFile = work.path() / ("key" + std::to_string(moduli.size()) + ".pem");
        std::ofstream(keyFile) << block;
        moduli.push_back(runCommand("openssl rsa -noout -modulus -in " +
                                    shellQuoted(keyFile.string()) + " 2>&1"));
    }
    return moduli;
}

}  // namespace keychain_test
