/*
 * Gives a test process its own mount namespace and a tmpfs whose lifetime is that of a TmpfsMount
 * object. The constructor mounts and records any failure as text instead of throwing, and the
 * destructor unmounts only when that mount succeeded. makeReadOnly and fillUpTo then break the
 * mounted folder for a test.
 */
#include "tests/faults/PrivateMounts.h"

#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace faults {
namespace {

// Call this right after the failing call, before anything else can overwrite errno.
std::string errorText(const char* call) {
    return std::string(call) + ": " + strerror(errno);
}

}  // namespace

std::string enterPrivateMountNamespace() {
    if (unshare(CLONE_NEWNS) != 0) return errorText("unshare(CLONE_NEWNS)");
    // Without this, mounts below a shared "/" would still reach the parent
    // namespace (systemd makes "/" shared).
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return errorText("mount --make-rprivate /");
    }
    return {};
}

TmpfsMount::TmpfsMount(std::filesystem::path folder, std::size_t bytes)
    : folder_(std::move(folder)), bytes_(bytes) {
    const std::string options = "size=" + std::to_string(bytes_) + ",mode=0700";
    if (mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
        failure_ = errorText("mount -t tmpfs");
    }
}

TmpfsMount::~TmpfsMount() {
    // A lazy detach succeeds even while files below are still open.
    if (failure_.empty()) (void)umount2(folder_.c_str(), MNT_DETACH);
}

bool TmpfsMount::makeReadOnly() {
    const std::string options = "size=" + std::to_string(bytes_);
    return mount("tmpfs", folder_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV,
                 options.c_str()) == 0;
}

bool TmpfsMount::fillUpTo(std::size_t spare) {
    struct statvfs space {};
    if (statvfs(folder_.c_str(), &space) != 0) return false;
    // Space free to unprivileged writers: for example, 256 blocks of 4096 bytes give 1 MiB.
    const std::size_t available = space.f_bavail * space.f_frsize;
    // Already at or below `spare`: nothing to write, which counts as success.
    if (available <= spare) return true;
    const int fd =
        open((folder_ / "filler").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const std::vector<char> zeros(available - spare, '\0');
    const ssize_t written = write(fd, zeros.data(), zeros.size());
    close(fd);
    // A short write still counts as success; only an error or zero bytes fail.
    return written > 0;
}

}  // namespace faults
