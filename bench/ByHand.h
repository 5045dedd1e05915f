#pragma once

#include "bench/BenchEnvironment.h"
#include "bench/Samples.h"

namespace bench {

// The same run done by hand with openssl, curl and pk12util (the script
// bench/by-hand), into a fresh store. With `check` the store is looked into
// with certutil afterwards, so that the comparison is with work that succeeds.
// `withoutKeyGeneration` gets the same time less the script's key generation.
void byHandRound(BenchEnvironment& environment, Samples& samples, Samples& withoutKeyGeneration,
                 bool record, bool check);

}  // namespace bench
