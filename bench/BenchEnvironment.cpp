/*
 * Starts the service, then sets the variables that name its address and CA file; each Store sets
 * its own store variable.
 */
#include "bench/BenchEnvironment.h"

namespace bench {

BenchEnvironment::BenchEnvironment() {
    standin_.start();
    connectTo_.emplace("CERTIFICAAT_INSTALLER_CONNECT_TO", standin_.connectTo());
    caFileSetting_.emplace("CERTIFICAAT_INSTALLER_CA_FILE", standin_.caFile().string());
}

BenchEnvironment::Store::Store() : setting_("CERTIFICAAT_INSTALLER_STORE", database_.location()) {}

}  // namespace bench
