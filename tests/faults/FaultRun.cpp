#include "tests/faults/FaultRun.h"

#include "tests/keychain/StoreInspection.h"

namespace faults {

StoreSnapshot snapshotOf(const std::filesystem::path& folder, const std::string& passwordFile) {
    return {keychain_test::storeListing(folder, passwordFile),
            keychain_test::folderContents(folder)};
}

void PrintTo(const StoreSnapshot& snapshot, std::ostream* out) {
    *out << "\n" << snapshot.listing << snapshot.contents;
}

FaultOutcome runRequest(platform::TestMainLoop& loop) {
    const service_testing::NotificationRecorder notes;
    const service_testing::RequestOutcome request =
        service_testing::runClientRequest(kUserNumber, kVerificationCode, loop, notes);
    // Lines queued before the completion have run by now: the queue is
    // first in, first out.
    return {request.completed, request.success, request.message, notes.detailsLines(),
            notes.updates()};
}

}  // namespace faults
