/*
 * Runs the message program as a shell command with stderr discarded, and reads its single output
 * line of four numbers into a MessageCase.
 */
#include <cstdio>
#include <stdexcept>
#include <string>

#include "bench/MessageCase.h"
#include "tests/support/TempNssDatabase.h"

namespace bench {

MessageCase showMessageAtTheCap(const char* kind) {
    int status = 0;
    const std::string output = testing_support::runCommand(
        std::string("'") + MESSAGE_CASE_PROGRAM + "' " + kind + " 2>/dev/null", &status);
    MessageCase measured;
    // Fails on a nonzero exit or when fewer than four numbers parse; the error carries the whole
    // output.
    if (status != 0 || std::sscanf(output.c_str(), "%lf %lf %lf %lf", &measured.longestStallMs,
                                   &measured.peakResidentMb, &measured.residentBeforeMb,
                                   &measured.shownAfterMs) != 4) {
        throw std::runtime_error("installer-bench-message " + std::string(kind) +
                                 " failed: " + output);
    }
    return measured;
}

}  // namespace bench
