#pragma once

#include "bench/BenchEnvironment.h"
#include "bench/Samples.h"

namespace bench {

// Whole runs of the request service as the window drives them: the
// certificate request to its completion, then the confirmation to its
// completion, each round into a fresh store.
struct ServiceRunSamples {
    Samples whole;
    // From the first progress step (posted once the key pair and the request
    // are made and the form is built) to the confirmation's completion: the
    // run without its key generation and request signing.
    Samples afterRequestMade;
};

ServiceRunSamples measureServiceRun(BenchEnvironment& environment, int iterations);

}  // namespace bench
