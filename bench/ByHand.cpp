/*
 * Runs the by-hand script once through the shell against a fresh store and times the whole
 * command. A checked run requires certutil's key listing to contain the user number. A recorded
 * run also adds the time less the key generation span that the script writes into its work folder.
 */
#include "bench/ByHand.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "bench/Codes.h"
#include "tests/support/TempDir.h"
#include "tests/support/TempNssDatabase.h"

namespace bench {
namespace {

// Single-quotes text for the shell and turns each ' into '\'', so it's becomes 'it'\''s'.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The script's key generation, from the start and end it wrote down.
Clock::duration keyGenerationTime(const std::filesystem::path& work) {
    std::ifstream file(work / "key-generation-time");
    double start = 0;
    double end = 0;
    // Both numbers must parse and end must not precede start, so the subtracted span is never
    // negative.
    if (!(file >> start >> end) || end < start) {
        throw std::runtime_error("by-hand run wrote no key generation time");
    }
    // The span is read as seconds, e.g. start 10.25 and end 10.75 give 500 ms.
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(end - start));
}

}  // namespace

void byHandRound(BenchEnvironment& environment, Samples& samples, Samples& withoutKeyGeneration,
                 bool record, bool check) {
    const auto store = environment.freshStore();
    const testing_support::TempDir work;
    const std::string command = quoted(BY_HAND_SCRIPT) + " " + quoted(work.path().string()) + " " +
                                quoted(store->dir().string()) + " " +
                                quoted(environment.standin().connectTo()) + " " +
                                quoted(environment.caFile()) + " " + quoted(SERVICE_HOST) + " " +
                                quoted(kUserNumber) + " " + quoted(kVerificationCode) + " 2>&1";
    int status = 0;
    // Only the command is timed; the store, the work folder and the command text are ready before
    // the clock starts.
    const auto start = Clock::now();
    const std::string output = testing_support::runCommand(command, &status);
    const auto elapsed = Clock::now() - start;
    if (status != 0) throw std::runtime_error("by-hand run failed:\n" + output);
    if (check) {
        const std::string keys =
            testing_support::runCommand("certutil -K -d " + quoted(store->location()) + " 2>&1");
        if (keys.find(kUserNumber) == std::string::npos) {
            throw std::runtime_error("by-hand run left no key in the store:\n" + keys);
        }
    }
    if (record) {
        samples.add(elapsed);
        // The span file is read only for recorded rounds, so an unrecorded round never fails on
        // it.
        withoutKeyGeneration.add(elapsed - keyGenerationTime(work.path()));
    }
}

}  // namespace bench
