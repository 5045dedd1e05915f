#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchEnvironment.h"
#include "bench/Samples.h"

namespace bench {

// The installer program started as a user starts it. With a dump folder, its
// state dump (CERTIFICAAT_INSTALLER_STATE_DUMP) goes there: the program
// writes a first dump as soon as its event loop runs with the window shown,
// and another at each SIGUSR1.
class ProgramRun {
public:
    // `environment`: extra "NAME=value" entries over the benchmark's own.
    ProgramRun(const std::vector<std::string>& environment,
               const std::filesystem::path& dumpFolder = {});
    ~ProgramRun();  // ends the program when it still runs
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    // Blocks until the first file appears in the dump folder (watched with
    // inotify, so no polling interval adds to the time) and returns the time
    // since the program was started. Throws after 20 s.
    Clock::duration waitForFirstDump();
    // Asks for a new dump and returns the state text once it is there.
    std::string freshState();
    // VmHWM: the most memory the program has held resident so far, in MiB.
    double peakResidentMegabytes() const;

private:
    pid_t pid_ = -1;
    std::filesystem::path dumpFolder_;
    Clock::time_point started_;
    int dumps_ = 0;
};

// Launch to the form shown (offscreen, no clipboard pair), `rounds` times.
Samples measureStartup(int rounds);

// One whole run of the program under a private X server: the codes on the
// clipboard, the run against the stand-in into a fresh store, until the
// confirmation has been posted; returns the program's peak resident memory in
// MiB. Without the state dump, whose screen grabs would add to it. Throws
// with the reason when it cannot be done here.
double measurePeakResidentMemory(BenchEnvironment& environment);

}  // namespace bench
