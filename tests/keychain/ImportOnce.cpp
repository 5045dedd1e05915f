// One installer's import, as a process of its own: imports the PKCS#12 file
// named by its argument (passphrase "transitSeal") into the store of the
// store setting and prints the status. Exit status 0 only on success.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/keychain/Pkcs12Import.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: import_once BUNDLE.p12\n");
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    std::vector<platform::ImportedItem> items;
    const platform::OSStatus status = platform::SecPKCS12Import(
        bytes.str(), {{platform::kSecImportExportPassphrase, "transitSeal"}}, items);
    std::printf("%s\n", platform::importStatusText(status).c_str());
    return status == platform::errSecSuccess && !items.empty() ? 0 : 1;
}
