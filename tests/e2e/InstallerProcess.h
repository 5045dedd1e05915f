#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

// One widget of the program's windows, as its state dump describes it.
struct WidgetState {
    std::string name;  // "-" when the widget has no object name
    std::string className;
    bool visible = false;
    int x = 0, y = 0, width = 0, height = 0;  // on the screen
    std::string text;
};

struct WindowState {
    std::vector<WidgetState> widgets;
    // The named widget; nullptr when the dump has none.
    const WidgetState* named(const std::string& name) const;
    // A visible button with this text; nullptr when none is shown.
    const WidgetState* button(const std::string& text) const;
    bool shows(const std::string& name) const {
        const WidgetState* widget = named(name);
        return widget && widget->visible;
    }
};

// The installer, started as a user would start it, on the given X display,
// with the settings of the test's environment (and `extraEnvironment`,
// "NAME=value" each) and its state dump switched on (the program writes it to
// a folder of the test on request).
class InstallerProcess {
public:
    InstallerProcess(const std::string& program, const std::string& display,
                     const std::filesystem::path& workDir,
                     const std::vector<std::string>& extraEnvironment = {});
    ~InstallerProcess();  // kills the program when it still runs
    InstallerProcess(const InstallerProcess&) = delete;
    InstallerProcess& operator=(const InstallerProcess&) = delete;

    // Asks the program for its state until `done` holds; nullopt when the
    // limit passes or the program ends first (see output()).
    std::optional<WindowState> waitForState(const std::function<bool(const WindowState&)>& done,
                                            std::chrono::milliseconds limit);
    // The exit status; nullopt when the program still runs after `limit` or
    // was ended by a signal.
    std::optional<int> waitForExit(std::chrono::milliseconds limit);
    // Sends `signal` to the program.
    void signal(int signal) const;
    pid_t pid() const { return pid_; }
    // The screen as the last state dump saw it.
    std::filesystem::path screenshot() const { return dumpDir_ / "screen.png"; }
    std::filesystem::path stateFile() const { return dumpDir_ / "state.txt"; }
    // What the program wrote to stdout and stderr.
    std::string output() const;

private:
    std::optional<int> dumpNumber() const;
    bool running();

    pid_t pid_ = -1;
    std::optional<int> status_;
    std::filesystem::path dumpDir_;
    std::filesystem::path outputFile_;
};

}  // namespace e2e
