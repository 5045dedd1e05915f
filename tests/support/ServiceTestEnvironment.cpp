#include "tests/support/ServiceTestEnvironment.h"

namespace testing_support {

ServiceTestEnvironment::ServiceTestEnvironment() {
    standin_.start();
    connectTo_.emplace("CERTIFICAAT_INSTALLER_CONNECT_TO", standin_.connectTo());
    caFile_.emplace("CERTIFICAAT_INSTALLER_CA_FILE", standin_.caFile().string());
    storeSetting_.emplace("CERTIFICAAT_INSTALLER_STORE", store_.location());
}

}  // namespace testing_support
