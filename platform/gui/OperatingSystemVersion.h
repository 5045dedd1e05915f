#pragma once

#include <QString>

namespace platform::gui {

// A human-readable version text of the running system: the distribution's
// name and the kernel's release, e.g.
// "Debian GNU/Linux 12 (bookworm), kernel 6.1.0-18-amd64".
QString operatingSystemVersionString();

// The same text made from the contents of an os-release file and a kernel
// release (uname -r). The name is PRETTY_NAME, else NAME, else "Linux"; an
// empty kernel release leaves out the kernel part.
QString operatingSystemVersionText(const QString& osRelease, const QString& kernelRelease);

}  // namespace platform::gui
