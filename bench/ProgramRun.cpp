/*
 * Starts the installer as a child process with posix_spawn and observes it from outside: the time
 * to its first state dump, later dumps on SIGUSR1, and its peak memory from /proc. measureStartup
 * repeats a launch up to the shown form, each launch with its own folder and store.
 * measurePeakResidentMemory drives one whole run under a virtual display until the service has
 * received the confirmation. Each ProgramRun owns its child and ends it on destruction.
 */
#include "bench/ProgramRun.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "bench/Codes.h"
#include "tests/e2e/VirtualDisplay.h"
#include "tests/support/TempDir.h"
#include "tests/support/TempNssDatabase.h"

extern char** environ;

namespace bench {
namespace {

using namespace std::chrono_literals;

// A missing file reads as an empty string, which dumpNumber turns into -1, so freshState keeps
// waiting.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The dump's number (its first line, "dump N"), or -1.
int dumpNumber(const std::string& state) {
    int number = -1;
    return std::sscanf(state.c_str(), "dump %d", &number) == 1 ? number : -1;
}

// A line of the dump: name, class, visible, geometry, text.
bool shows(const std::string& state, const std::string& widget) {
    // The leading newline anchors the match at the start of a line, so view1 cannot match inside a
    // longer name.
    return state.find("\n" + widget + "\tQWidget\t1\t") != std::string::npos;
}

}  // namespace

ProgramRun::ProgramRun(const std::vector<std::string>& environment,
                       const std::filesystem::path& dumpFolder)
    : dumpFolder_(dumpFolder) {
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) variables.emplace_back(*entry);
    for (const std::string& extra : environment) variables.push_back(extra);
    if (!dumpFolder_.empty()) {
        variables.push_back("CERTIFICAAT_INSTALLER_STATE_DUMP=" + dumpFolder_.string());
    }
    std::vector<char*> envp;
    // These pointers point into variables, which must outlive the posix_spawn call below.
    for (std::string& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string program = INSTALLER_PROGRAM;
    char* argv[] = {program.data(), nullptr};
    // Taken just before the spawn, so the time to the first dump includes process creation.
    started_ = Clock::now();
    const int spawned = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // A throw here skips the destructor, so no signal goes to a child that never started.
    if (spawned != 0) throw std::runtime_error("cannot start " + program);
}

// SIGKILL and then waitpid, so the child never outlives the object and is reaped.
ProgramRun::~ProgramRun() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
}

Clock::duration ProgramRun::waitForFirstDump() {
    const int watch = inotify_init1(IN_CLOEXEC);
    if (watch < 0) throw std::runtime_error("inotify_init1 failed");
    const bool watching =
        inotify_add_watch(watch, dumpFolder_.c_str(), IN_CREATE | IN_MOVED_TO) >= 0;
    // The program may have been quicker than the watch.
    const bool already = !std::filesystem::is_empty(dumpFolder_);
    // The emptiness check comes after the watch is added, so a file made in between is seen by one
    // or the other.
    pollfd wait{watch, POLLIN, 0};
    const bool arrived = already || (watching && ::poll(&wait, 1, 20000) == 1);
    // Taken when the wait ends; when a file was already there, this is later than its arrival.
    const Clock::time_point seen = Clock::now();
    ::close(watch);
    if (!arrived) throw std::runtime_error("the program wrote no state dump within 20 s");
    return seen - started_;
}

std::string ProgramRun::freshState() {
    const auto deadline = Clock::now() + 20s;
    // The first dump comes by itself; later ones on request.
    if (dumps_ > 0) ::kill(pid_, SIGUSR1);
    for (;;) {
        const std::string state = readFile(dumpFolder_ / "state.txt");
        // dumps_ counts the dumps already read: after dump 0 it is 1, so reading dump 0 again
        // keeps waiting until dump 1 appears.
        if (dumpNumber(state) >= dumps_) {
            dumps_ = dumpNumber(state) + 1;
            return state;
        }
        if (Clock::now() > deadline) throw std::runtime_error("no state dump within 20 s");
        std::this_thread::sleep_for(5ms);
    }
}

double ProgramRun::peakResidentMegabytes() const {
    // Scans line by line until VmHWM, e.g. 51200 kB gives 50.0.
    std::istringstream status(readFile("/proc/" + std::to_string(pid_) + "/status"));
    for (std::string line; std::getline(status, line);) {
        long kilobytes = 0;
        if (std::sscanf(line.c_str(), "VmHWM: %ld kB", &kilobytes) == 1) {
            return static_cast<double>(kilobytes) / 1024.0;
        }
    }
    throw std::runtime_error("no VmHWM for the program");
}

Samples measureStartup(int rounds) {
    Samples samples;
    // Runs rounds + 1 launches, e.g. rounds 3 gives four launches and three samples.
    for (int round = 0; round <= rounds; ++round) {
        const testing_support::TempDir work;
        const testing_support::TempNssDatabase store;
        ProgramRun program(
            {"QT_QPA_PLATFORM=offscreen", "CERTIFICAAT_INSTALLER_STORE=" + store.location()},
            work.path());
        const Clock::duration elapsed = program.waitForFirstDump();
        const std::string state = program.freshState();
        if (!shows(state, "view1")) throw std::runtime_error("the form is not shown:\n" + state);
        if (round > 0) samples.add(elapsed);  // round 0 fills the file caches
    }
    return samples;
}

double measurePeakResidentMemory(BenchEnvironment& environment) {
    if (!e2e::VirtualDisplay::available()) throw std::runtime_error("Xvfb is not installed");
    const e2e::VirtualDisplay display;
    int status = 0;
    const std::string pair = std::string(kUserNumber) + "|" + kVerificationCode;
    // The two codes, joined by |, go on the display's clipboard before the program starts.
    display.run("printf '%s' '" + pair + "' | xclip -selection clipboard >/dev/null 2>&1", &status);
    if (status != 0) throw std::runtime_error("xclip could not set the clipboard");

    const auto store = environment.freshStore();
    const auto finishes = [&] {
        return environment.standin().requests(standin::Endpoint::Finish).size();
    };
    // Only a finish request beyond those already received ends the wait below.
    const std::size_t finishesBefore = finishes();
    ProgramRun program({"QT_QPA_PLATFORM=xcb", "DISPLAY=" + display.name(),
                        "CERTIFICAAT_INSTALLER_STORE=" + store->location()});
    // The window posts the confirmation only after a successful run.
    const auto deadline = Clock::now() + 30s;
    while (finishes() == finishesBefore) {
        if (Clock::now() > deadline) throw std::runtime_error("the run did not finish within 30 s");
        std::this_thread::sleep_for(10ms);
    }
    // Read while the program still runs, once the confirmation has arrived.
    const double peak = program.peakResidentMegabytes();
    const std::string listing =
        testing_support::runCommand("certutil -L -d '" + store->location() + "' 2>&1");
    // Without an entry flagged u,u,u, the run counts as failed and no figure is returned.
    if (listing.find("u,u,u") == std::string::npos) {
        throw std::runtime_error("no identity in the store after the run:\n" + listing);
    }
    return peak;
}

}  // namespace bench
