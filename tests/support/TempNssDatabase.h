#pragma once

#include <filesystem>
#include <string>

#include "tests/support/TempDir.h"

namespace testing_support {

// A new, empty NSS database (empty password) in a temporary folder, made with
// certutil so that it is the real tool's format. Never the user's own store.
class TempNssDatabase {
public:
    TempNssDatabase();
    const std::filesystem::path& dir() const { return dir_.path(); }
    std::string location() const { return "sql:" + dir_.path().string(); }

private:
    TempDir dir_;
};

// Runs a shell command and returns its standard output (and its exit status
// through `status`, when given).
std::string runCommand(const std::string& command, int* status = nullptr);

}  // namespace testing_support
