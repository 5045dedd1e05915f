/*
 * Shell quoting and whole-file reading, used to build tool command lines and read their files.
 */
#include "tests/keychain/Shell.h"

#include <fstream>
#include <sstream>

namespace keychain_test {

std::string shellQuoted(const std::string& text) {
    std::string out = "'";
    // Each quote becomes '\'' (close, escaped quote, reopen), so it's gives 'it'\''s'.
    for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

}  // namespace keychain_test
