/*
 * Starts the installer as a child process with a controlled environment and a private log, and
 * reads its window state from the dump files it writes into a folder named through an environment
 * variable. waitForState asks for a new dump with SIGUSR1 and waits until the number on the first
 * line of state.txt rises. It then parses each tab-separated widget line into a WindowState for
 * the caller's test. running() reaps the child and keeps its exit status, which waitForExit and
 * the destructor depend on.
 */
#include "tests/e2e/InstallerProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;
// The program's state is read from files it writes: the test can only look
// again after a short pause.
constexpr std::chrono::milliseconds kPollInterval(10);

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// "\t" and "\n" become a tab and a newline, any other escaped character stands for itself ("\\"
// gives one backslash), and a lone trailing backslash is kept.
std::string unescaped(const std::string& text) {
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            plain += text[i];
            continue;
        }
        const char next = text[++i];
        plain += next == 't' ? '\t' : next == 'n' ? '\n' : next;
    }
    return plain;
}

// Empty fields are kept: "a\t\tb" gives "a", "" and "b", so n tabs always give n+1 fields.
std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
        parts.push_back(line.substr(start, tab - start));
    }
    parts.push_back(line.substr(start));
    return parts;
}

// Each widget line needs exactly five fields, the fourth being "x,y,width,height"; one bad line
// rejects the whole dump, which waitForState treats as not done yet.
std::optional<WindowState> parseState(const std::string& dump) {
    WindowState state;
    std::istringstream lines(dump);
    std::string line;
    std::getline(lines, line);  // "dump N"
    while (std::getline(lines, line)) {
        const std::vector<std::string> parts = fields(line);
        if (parts.size() != 5) return std::nullopt;
        WidgetState widget{parts[0], parts[1], parts[2] == "1", 0, 0, 0, 0, unescaped(parts[4])};
        if (std::sscanf(parts[3].c_str(), "%d,%d,%d,%d", &widget.x, &widget.y, &widget.width,
                        &widget.height) != 4) {
            return std::nullopt;
        }
        state.widgets.push_back(widget);
    }
    return state;
}

}  // namespace

// The pointer refers into `widgets` and stays valid only while this state lives.
const WidgetState* WindowState::named(const std::string& name) const {
    for (const WidgetState& widget : widgets) {
        if (widget.name == name) return &widget;
    }
    return nullptr;
}

const WidgetState* WindowState::button(const std::string& text) const {
    for (const WidgetState& widget : widgets) {
        if (widget.visible && widget.text == text && widget.className == "QPushButton") {
            return &widget;
        }
    }
    return nullptr;
}

InstallerProcess::InstallerProcess(const std::string& program, const std::string& display,
                                   const std::filesystem::path& workDir,
                                   const std::vector<std::string>& extraEnvironment)
    : dumpDir_(workDir / "state"), outputFile_(workDir / "installer.log") {
    std::filesystem::create_directories(dumpDir_);
    // Inherited variables with these prefixes are dropped so each is passed once with the new
    // value; an extra entry with no '=' yields an empty prefix, which matches and drops every
    // inherited variable.
    std::vector<std::string> replaced = {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="};
    for (const std::string& extra : extraEnvironment) {
        replaced.push_back(extra.substr(0, extra.find('=') + 1));
    }
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string variable(*entry);
        const auto isReplaced = [&variable](const std::string& name) {
            return variable.rfind(name, 0) == 0;
        };
        if (std::any_of(replaced.begin(), replaced.end(), isReplaced)) continue;
        environment.push_back(variable);
    }
    environment.push_back("DISPLAY=" + display);
    // Makes Qt use the X server named by DISPLAY.
    environment.push_back("QT_QPA_PLATFORM=xcb");
    environment.push_back("CERTIFICAAT_INSTALLER_STATE_DUMP=" + dumpDir_.string());
    environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
    std::vector<char*> envp;
    // envp points into `environment`, which must outlive posix_spawn.
    for (std::string& variable : environment) envp.push_back(variable.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The log is created with mode 0600 and truncated on every start; dup2 sends standard error to
    // it as well, so output() returns both streams.
    posix_spawn_file_actions_addopen(&actions, 1, outputFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::string path = program;
    char* argv[] = {path.data(), nullptr};
    const int spawned = posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("cannot start " + program);
}

// Kills and reaps a child still running, so the program does not outlive its test.
InstallerProcess::~InstallerProcess() {
    if (running()) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

void InstallerProcess::signal(int signal) const {
    ::kill(pid_, signal);
}

// Once reaped, the cached status answers every later call, since waitpid cannot report the same
// child twice. WNOHANG gives 0 while the child runs, and an exit by signal is stored as -1.
bool InstallerProcess::running() {
    if (status_) return false;
    int raw = 0;
    if (::waitpid(pid_, &raw, WNOHANG) != pid_) return true;
    status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return false;
}

// Empty until state.txt exists and starts with "dump N".
std::optional<int> InstallerProcess::dumpNumber() const {
    int number = -1;
    const std::string dump = readFile(dumpDir_ / "state.txt");
    if (std::sscanf(dump.c_str(), "dump %d", &number) != 1) return std::nullopt;
    return number;
}

std::optional<WindowState> InstallerProcess::waitForState(
    const std::function<bool(const WindowState&)>& done, std::chrono::milliseconds limit) {
    const Clock::time_point deadline = Clock::now() + limit;
    // The first dump comes unasked once the window is up; only then does the
    // program answer the signal.
    while (!dumpNumber()) {
        if (!running() || Clock::now() > deadline) return std::nullopt;
        std::this_thread::sleep_for(kPollInterval);
    }
    while (true) {
        // The number is read before the signal is sent, so only a dump written afterwards, with a
        // higher number, counts; value_or(seen) treats a file that cannot be read yet as no new
        // dump.
        const int seen = *dumpNumber();
        ::kill(pid_, SIGUSR1);
        while (dumpNumber().value_or(seen) <= seen) {
            if (!running() || Clock::now() > deadline) return std::nullopt;
            std::this_thread::sleep_for(kPollInterval);
        }
        const std::optional<WindowState> state = parseState(readFile(dumpDir_ / "state.txt"));
        if (state && done(*state)) return state;
        if (Clock::now() > deadline) return std::nullopt;
    }
}

std::optional<int> InstallerProcess::waitForExit(std::chrono::milliseconds limit) {
    const Clock::time_point deadline = Clock::now() + limit;
    while (running()) {
        if (Clock::now() > deadline) return std::nullopt;
        std::this_thread::sleep_for(kPollInterval);
    }
    // An exit by signal gives nullopt, just as a timeout does.
    return status_ == -1 ? std::nullopt : status_;
}

std::string InstallerProcess::output() const {
    return readFile(outputFile_);
}

}  // namespace e2e
