#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "platform/core/MainQueue.h"
#include "tests/service/ServiceObservers.h"

namespace faults {

inline constexpr const char* kUserNumber = "HAV12345678901";
inline constexpr const char* kVerificationCode = "AB-CDEF-GHIJ-KLMNOP";

// What a store holds, seen by NSS's own tools and byte for byte: equal
// snapshots before and after a run mean the run left the store as it was.
struct StoreSnapshot {
    std::string listing;   // certutil -L and -K
    std::string contents;  // every file with a digest of its bytes
    bool operator==(const StoreSnapshot&) const = default;
};
void PrintTo(const StoreSnapshot& snapshot, std::ostream* out);
StoreSnapshot snapshotOf(const std::filesystem::path& folder, const std::string& passwordFile = "");

// One certificate request as the window makes it, to its completion, and
// what the user was shown of it.
struct FaultOutcome {
    bool completed = false;
    bool success = false;
    std::string message;                    // the completion's
    std::vector<std::string> detailsLines;  // the details log's new lines
    int progressSteps = 0;
};
FaultOutcome runRequest(platform::TestMainLoop& loop);

// The service's line before a transport error's own description.
inline constexpr const char* kConnectionLinePrefix =
    "Er kan geen verbinding worden gemaakt met de server: ";

}  // namespace faults
