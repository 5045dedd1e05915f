// The installer's benchmark: one process, one run, against the local
// stand-in on 127.0.0.1 with a fresh temporary store per round. Prints each
// case's median and spread, then the ratios that the targets are about: the
// machine is noisy, ratios between cases measured side by side less so.
//
//   installer-bench [--iterations N]
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "bench/BenchEnvironment.h"
#include "bench/ByHand.h"
#include "bench/FloorSteps.h"
#ifdef INSTALLER_PROGRAM
#include "bench/MessageCase.h"
#include "bench/ProgramRun.h"
#endif
#include "bench/Samples.h"
#include "bench/ServiceRun.h"

namespace {

int iterationsFrom(int argc, char** argv) {
    int iterations = 100;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--iterations" && i + 1 < argc) {
            iterations = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: installer-bench [--iterations N]\n");
            std::exit(2);
        }
    }
    if (iterations < 1) {
        std::fprintf(stderr, "installer-bench: --iterations must be at least 1\n");
        std::exit(2);
    }
    return iterations;
}

void printTarget(const char* what, double value, const char* unit, const char* relation,
                 double target) {
    const bool met = relation[0] == '<' ? value <= target : value >= target;
    std::printf("%-58s %8.2f%-2s  target %s %.2f%s  %s\n", what, value, unit, relation, target,
                unit, met ? "met" : "MISSED");
}

}  // namespace

int main(int argc, char** argv) {
    const int iterations = iterationsFrom(argc, argv);
    try {
        bench::BenchEnvironment environment;
        bench::ServiceRunner run;
        bench::FloorSamples floor;
        bench::Samples byHand;
        bench::Samples byHandWithoutKeyGeneration;
        // Round by round, the three side by side, so that the machine's
        // changing load falls on all of them alike; their order turns each
        // round, so that none always follows the same one (the by-hand way's
        // processes leave cold caches behind). Round 0 warms up what a process
        // does once (the session's thread, OpenSSL's providers) and is not
        // counted.
        std::printf("%d rounds of: whole service run, the steps one by one, the same by hand\n",
                    iterations);
        for (int round = 0; round <= iterations; ++round) {
            const bool record = round > 0;
            for (int turn = 0; turn < 3; ++turn) {
                switch ((round + turn) % 3) {
                    case 0:
                        run.round(environment, record);
                        break;
                    case 1:
                        bench::floorRound(environment, floor, record);
                        break;
                    default:
                        bench::byHandRound(environment, byHand, byHandWithoutKeyGeneration, record,
                                           round == 0);
                        break;
                }
            }
        }

        const double floorMedian = floor.keyGeneration.median() + floor.requestSigning.median() +
                                   floor.bundle.median() + floor.import.median();
        const double exchanges = floor.requestPost.median() + floor.confirmationPost.median();

        const auto row = [](const char* name, const bench::Samples& samples) {
            std::printf("%s\n", bench::tableRow(name, samples).c_str());
        };
        std::printf("\n%s\n", bench::tableHeader().c_str());
        row("whole service run", run.whole());
        row("  key pair and request made", run.requestMade());
        row("  the rest: post, reply, bundle, import, confirmation", run.afterRequestMade());
        row("floor: key generation", floor.keyGeneration);
        row("floor: request signing", floor.requestSigning);
        row("floor: bundle", floor.bundle);
        row("floor: import (fresh store)", floor.import);
        std::printf("%-52s %9.1f\n", "floor: sum of the medians", floorMedian);
        row("beside it: request post", floor.requestPost);
        row("beside it: confirmation post", floor.confirmationPost);
        row("by hand (openssl, curl, pk12util)", byHand);
        row("  by hand but its key generation", byHandWithoutKeyGeneration);

        // Key generation is the same random work on every side (50 to 700 ms)
        // and swamps the ratios; beside each, the same ratio without it, which
        // is what the program's own work decides. The whole run's steps after
        // the request is made come from its own timing; signing the request is
        // the one other step before them.
        const double wholeWithoutKeyGeneration =
            run.afterRequestMade().median() + floor.requestSigning.median();
        const double floorWithoutKeyGeneration = floorMedian - floor.keyGeneration.median();
        std::printf("\n");
        printTarget("whole run / floor (medians)", run.whole().median() / floorMedian, "x",
                    "<=", 1.15);
        std::printf("%-58s %8.2fx\n", "  the same without key generation",
                    wholeWithoutKeyGeneration / floorWithoutKeyGeneration);
        std::printf("%-58s %8.2fx\n", "  whole run / (floor + both posts) (medians)",
                    run.whole().median() / (floorMedian + exchanges));
        // RSA key generation searches primes at random: its spread is most of
        // the whole run's. These two show how much of a difference between the
        // first ratio and 1 is that luck, and how much the service's own work.
        std::printf("%-58s %8.2fx\n", "  its key pair and request / floor's (medians)",
                    run.requestMade().median() /
                        (floor.keyGeneration.median() + floor.requestSigning.median()));
        std::printf("%-58s %8.2fx\n", "  the rest / floor's rest with both posts (medians)",
                    run.afterRequestMade().median() /
                        (floor.bundle.median() + floor.import.median() + exchanges));
        printTarget("by hand / whole run (medians)", byHand.median() / run.whole().median(), "x",
                    ">=", 1.5);
        std::printf("%-58s %8.2fx\n", "  the same without key generation",
                    byHandWithoutKeyGeneration.median() / wholeWithoutKeyGeneration);
        printTarget("whole run but key generation (median)", wholeWithoutKeyGeneration, "ms",
                    "<=", 40.0);
        for (const auto& [name, samples] :
             {std::pair{"  request signing (median)", &floor.requestSigning},
              std::pair{"  bundle (median)", &floor.bundle},
              std::pair{"  import (median)", &floor.import},
              std::pair{"  request post (median)", &floor.requestPost},
              std::pair{"  confirmation post (median)", &floor.confirmationPost}}) {
            printTarget(name, samples->median(), "ms", "<=", 40.0);
        }

#ifdef INSTALLER_PROGRAM
        std::printf("\nthe program, %d starts offscreen and one whole run under Xvfb\n",
                    iterations);
        const bench::Samples startup = bench::measureStartup(iterations);
        std::printf("%s\n", bench::tableHeader().c_str());
        row("start-up: launch to the form shown", startup);
        printTarget("start-up to the form (median)", startup.median(), "ms", "<=", 300.0);
        try {
            printTarget("peak resident memory through one whole run",
                        bench::measurePeakResidentMemory(environment), "MB", "<=", 60.0);
        } catch (const std::exception& error) {
            std::printf("peak resident memory: not measured: %s\n", error.what());
        }
        std::printf(
            "\na failure message at the reply cap (16 MiB) shown, scrolled to its end "
            "and back (offscreen)\n");
        for (const auto& [kind, what] :
             {std::pair{"words", "16 MiB of words"}, std::pair{"word", "16 MiB in one word"}}) {
            try {
                const bench::MessageCase shown = bench::showMessageAtTheCap(kind);
                printTarget((std::string(what) + ": longest main-thread stall").c_str(),
                            shown.longestStallMs, "ms", "<=", 100.0);
                std::printf("%-58s %8.1fMB  (%.1f MB before it; shown after %.0f ms)\n",
                            ("  " + std::string(what) + ": peak resident memory").c_str(),
                            shown.peakResidentMb, shown.residentBeforeMb, shown.shownAfterMs);
            } catch (const std::exception& error) {
                std::printf("%s: not measured: %s\n", what, error.what());
            }
        }
#else
        std::printf("\nthe program is not built here (-DCI_BUILD_GUI=OFF): no start-up figures\n");
#endif
    } catch (const std::exception& error) {
        std::fprintf(stderr, "installer-bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
