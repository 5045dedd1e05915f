#pragma once

#include <sys/types.h>

#include <string>

namespace e2e {

// A private X server (Xvfb) on a display number it picks itself, so that
// tests never share a screen or a clipboard. Every X client of the test ends
// with it, the clipboard owner that xclip leaves behind included.
class VirtualDisplay {
public:
    // Whether Xvfb is installed; tests skip visibly without it.
    static bool available();

    VirtualDisplay();  // throws std::runtime_error when the server does not start
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // ":N", the value for DISPLAY.
    const std::string& name() const { return name_; }
    // Runs a shell command with DISPLAY set to this server; its output.
    std::string run(const std::string& command, int* status = nullptr) const;

private:
    pid_t pid_ = -1;
    std::string name_;
};

}  // namespace e2e
