#pragma once

#include "bench/BenchEnvironment.h"
#include "bench/Samples.h"

namespace bench {

// The same run done by hand with openssl, curl and pk12util (the script
// bench/by-hand), each round into a fresh store. The first round's store is
// checked with certutil, so that the comparison is with work that succeeds.
Samples measureByHand(BenchEnvironment& environment, int iterations);

}  // namespace bench
