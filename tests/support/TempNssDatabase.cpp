/*
 * Runs shell commands through popen for the test helpers, and creates an empty certutil database
 * in a temporary folder on construction.
 */
#include "tests/support/TempNssDatabase.h"

#include <stdio.h>
#include <sys/wait.h>

#include <array>
#include <stdexcept>

namespace testing_support {

std::string runCommand(const std::string& command, int* status) {
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) throw std::runtime_error("popen failed: " + command);
    std::string output;
    std::array<char, 4096> buffer{};
    size_t n = 0;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output.append(buffer.data(), n);
    const int raw = pclose(pipe);
    // A command that did not exit normally, such as one killed by a signal, reports -1.
    if (status != nullptr) *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return output;
}

TempNssDatabase::TempNssDatabase() {
    int status = 0;
    runCommand("certutil -N --empty-password -d sql:'" + dir_.path().string() + "' 2>&1", &status);
    // Construction throws when certutil fails, so no object exists without its database.
    if (status != 0) throw std::runtime_error("certutil -N failed");
}

}  // namespace testing_support
