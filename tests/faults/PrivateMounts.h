#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace faults {

// Makes this process's mounts its own: a new mount namespace, with every
// mount below "/" made private, so that what a test mounts is seen by no
// other process and goes away with the test's process, also when it dies.
// Threads share the namespace only when started afterwards: enter it before
// anything starts a thread. Returns why it could not be done (no root, no
// CAP_SYS_ADMIN in a container), or the empty text.
std::string enterPrivateMountNamespace();

// A tmpfs of `bytes` mounted on `folder` (which must exist) for the object's
// lifetime. Needs enterPrivateMountNamespace() first.
class TmpfsMount {
public:
    TmpfsMount(std::filesystem::path folder, std::size_t bytes);
    ~TmpfsMount();
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;

    // Empty when mounted, else why not.
    const std::string& failure() const { return failure_; }
    // Remounts read-only: then even root cannot write there (EROFS).
    [[nodiscard]] bool makeReadOnly();
    // Fills the free space with one file, leaving about `spare` bytes free.
    [[nodiscard]] bool fillUpTo(std::size_t spare);

private:
    std::filesystem::path folder_;
    std::size_t bytes_;
    std::string failure_;
};

}  // namespace faults
