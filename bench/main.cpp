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
#include "bench/Samples.h"
#include "bench/ServiceRun.h"

namespace {

int iterationsFrom(int argc, char** argv) {
    int iterations = 30;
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

        std::printf("whole service run (%d rounds)...\n", iterations);
        const bench::ServiceRunSamples run = bench::measureServiceRun(environment, iterations);
        std::printf("floor: the steps one by one (%d rounds)...\n", iterations);
        const bench::FloorSamples floor = bench::measureFloor(environment, iterations);
        std::printf("by hand: openssl, curl, pk12util (%d rounds)...\n", iterations);
        const bench::Samples byHand = bench::measureByHand(environment, iterations);

        const double floorMedian = floor.keyGeneration.median() + floor.requestSigning.median() +
                                   floor.bundle.median() + floor.import.median();
        const double exchanges = floor.requestPost.median() + floor.confirmationPost.median();

        std::printf("\n%s\n", bench::tableHeader().c_str());
        std::printf("%s\n", bench::tableRow("floor: key generation", floor.keyGeneration).c_str());
        std::printf("%s\n",
                    bench::tableRow("floor: request signing", floor.requestSigning).c_str());
        std::printf("%s\n", bench::tableRow("floor: bundle", floor.bundle).c_str());
        std::printf("%s\n", bench::tableRow("floor: import (fresh store)", floor.import).c_str());
        std::printf("%-44s %9.1f\n", "floor: sum of the medians", floorMedian);
        std::printf("%s\n", bench::tableRow("beside it: request post", floor.requestPost).c_str());
        std::printf(
            "%s\n",
            bench::tableRow("beside it: confirmation post", floor.confirmationPost).c_str());
        std::printf("%s\n", bench::tableRow("by hand (openssl, curl, pk12util)", byHand).c_str());
        std::printf("%s\n", bench::tableRow("whole service run", run.whole).c_str());
        std::printf(
            "%s\n",
            bench::tableRow("  of which after the request is made", run.afterRequestMade).c_str());

        std::printf("\n");
        printTarget("whole run / floor (medians)", run.whole.median() / floorMedian, "x",
                    "<=", 1.15);
        std::printf("%-58s %8.2fx\n", "whole run / (floor + both posts) (medians)",
                    run.whole.median() / (floorMedian + exchanges));
        printTarget("by hand / whole run (medians)", byHand.median() / run.whole.median(), "x",
                    ">=", 1.5);
        // The run's own timing gives everything after the request was made;
        // signing the request is the one other step before that.
        printTarget("whole run but key generation (median)",
                    run.afterRequestMade.median() + floor.requestSigning.median(), "ms",
                    "<=", 40.0);
        for (const auto& [name, samples] :
             {std::pair{"  request signing (median)", &floor.requestSigning},
              std::pair{"  bundle (median)", &floor.bundle},
              std::pair{"  import (median)", &floor.import},
              std::pair{"  request post (median)", &floor.requestPost},
              std::pair{"  confirmation post (median)", &floor.confirmationPost}}) {
            printTarget(name, samples->median(), "ms", "<=", 40.0);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "installer-bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
