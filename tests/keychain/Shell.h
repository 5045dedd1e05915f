#pragma once

#include <filesystem>
#include <string>

namespace keychain_test {

// `text` as one single-quoted shell word.
std::string shellQuoted(const std::string& text);
inline std::string shellQuoted(const std::filesystem::path& path) {
    return shellQuoted(path.string());
}

std::string readFile(const std::filesystem::path& path);

}  // namespace keychain_test
