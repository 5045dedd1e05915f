#pragma once

namespace bench {

// What installer-bench-message measured in its own process.
struct MessageCase {
    double longestStallMs = 0;
    double peakResidentMb = 0;
    double residentBeforeMb = 0;
    double shownAfterMs = 0;
};

// The window shows a failure message at the reply cap: "words" or "word"
// (Base64 without a blank). Throws when the case cannot run.
MessageCase showMessageAtTheCap(const char* kind);

}  // namespace bench
