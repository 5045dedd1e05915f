#pragma once

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

// The fuzz targets that may reach the import: never the user's store, but a
// fresh folder that the store setting names, removed when the process ends.
namespace fuzz_support {

inline std::filesystem::path& temporaryStoreFolder() {
    static std::filesystem::path folder;
    return folder;
}

inline void useTemporaryStore() {
    std::string pattern = (std::filesystem::temp_directory_path() / "fuzz-store-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::fprintf(stderr, "no temporary folder for the store\n");
        abort();
    }
    temporaryStoreFolder() = pattern;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(temporaryStoreFolder(), ignored);
    });
    setenv("CERTIFICAAT_INSTALLER_STORE", ("sql:" + pattern).c_str(), 1);
}

}  // namespace fuzz_support
