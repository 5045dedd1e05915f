#pragma once

#include "bench/BenchEnvironment.h"
#include "bench/Samples.h"

namespace bench {

// The steps of one run, each timed alone through the platform calls the
// service makes. The floor is the sum of the first four; the two exchanges
// with the stand-in are timed beside them.
struct FloorSamples {
    Samples keyGeneration;   // RSA 2048
    Samples requestSigning;  // PKCS#10, SHA-256 with RSA, as PEM
    Samples bundle;          // load, public key, chain, PKCS#12 bytes
    Samples import;          // into a fresh store: opening it included
    Samples requestPost;     // the request form, answered with a certificate
    Samples confirmationPost;
};

// One round of every step; recorded into `samples` when `record` is set.
void floorRound(BenchEnvironment& environment, FloorSamples& samples, bool record);

}  // namespace bench
