// The stand-in as scripts/run starts it: a program that reports when it
// listens, logs requests to its state folder and ends cleanly on a signal.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <vector>

#include "tests/standin/CommandLineClient.h"
#include "tests/support/TempDir.h"
#include "tools/standin-service/StandinService.h"

namespace {

using namespace std::chrono_literals;

// The program as a child process with its standard output on a pipe.
class Program {
public:
    // The child's standard output becomes the pipe's write end, and the parent closes its own
    // copy, so the read end reaches end of file once the child exits; a failed exec ends the child
    // with 127.
    explicit Program(const std::vector<std::string>& arguments) {
        int pipeFds[2];
        if (pipe(pipeFds) != 0) throw std::runtime_error("pipe failed");
        pid_ = fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            dup2(pipeFds[1], STDOUT_FILENO);
            close(pipeFds[0]);
            close(pipeFds[1]);
            std::vector<char*> argv;
            // execv takes non-const char*, so the program path and a copy of the arguments provide
            // writable buffers that last until execv.
            static std::string program = STANDIN_SERVICE_PROGRAM;
            argv.push_back(program.data());
            std::vector<std::string> copies = arguments;
            for (std::string& argument : copies) argv.push_back(argument.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(pipeFds[1]);
        output_ = pipeFds[0];
    }

    ~Program() {
        if (pid_ > 0) {
            // A program still running at destruction is killed and reaped; after stopWith, pid_ is
            // -1 and this is skipped.
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (output_ >= 0) close(output_);
    }

    // The first line of output, or nullopt when none came within `limit`.
    std::optional<std::string> firstLine(std::chrono::milliseconds limit) {
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        // Reads until a newline arrives; anything after the first newline in the same read is
        // dropped.
        while (line.find('\n') == std::string::npos) {
            if (!readSome(line, deadline)) return std::nullopt;
        }
        return line.substr(0, line.find('\n'));
    }

    // Signals the program and returns its exit status once it has ended,
    // or nullopt when it did not end within `limit`.
    std::optional<int> stopWith(int signal, std::chrono::milliseconds limit) {
        kill(pid_, signal);
        // The pipe reaches its end when the program has exited.
        std::string rest;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        // Output is drained and discarded; readSome returns false both at end of file and at the
        // deadline, so the clock tells the two apart.
        while (readSome(rest, deadline)) {
        }
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        // A normal exit gives its exit code, and death by a signal gives 128 plus the signal
        // number, so a program killed by SIGTERM yields 143, not 0.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

private:
    // Appends what the pipe holds; false at its end or at the deadline.
    bool readSome(std::string& into, std::chrono::steady_clock::time_point deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // poll takes whole milliseconds, so less than one millisecond left counts as the deadline.
        if (left <= 0ms) return false;
        pollfd entry{output_, POLLIN, 0};
        if (poll(&entry, 1, static_cast<int>(left.count())) <= 0) return false;
        char buffer[256];
        const ssize_t n = read(output_, buffer, sizeof buffer);
        // read returns 0 at end of file, once the child has closed its end of the pipe.
        if (n <= 0) return false;
        into.append(buffer, static_cast<size_t>(n));
        return true;
    }

    pid_t pid_ = -1;
    int output_ = -1;
};

// rfind(prefix, 0) matches only at the start; a missing or different line is reported and gives
// port 0, which callers assert against.
std::uint16_t listeningPort(const std::optional<std::string>& line) {
    const std::string prefix = "listening 127.0.0.1:";
    if (!line || line->rfind(prefix, 0) != 0) {
        ADD_FAILURE() << "expected \"" << prefix << "PORT\", got " << line.value_or("nothing");
        return 0;
    }
    return static_cast<std::uint16_t>(std::stoi(line->substr(prefix.size())));
}

TEST(StandinProgramTest, ListensLogsRequestsAndStopsOnSignals) {
    if (!standin_test::haveTool("curl")) GTEST_SKIP() << "needs the curl program";
    struct Row {
        const char* name;
        int signal;
    };
    // Each signal gets its own folder and program, so one run's log cannot satisfy the other run's
    // checks.
    for (const Row row : {Row{"SIGTERM", SIGTERM}, Row{"SIGINT", SIGINT}}) {
        SCOPED_TRACE(row.name);
        testing_support::TempDir dir;
        const auto state = dir.path() / "state";
        // Port 0 lets the program pick a free port, which it reports on its first line; the CA
        // file it writes into the state folder is what curl trusts.
        Program program({"--port", "0", "--state-dir", state.string()});
        const std::uint16_t port = listeningPort(program.firstLine(10s));
        ASSERT_NE(port, 0);

        const auto reply = standin_test::curlPost(port, state / "ca.pem", standin::kFinishPath,
                                                  "verificatiecode=AB-1", dir.path());
        EXPECT_EQ(reply.status, 200);
        const std::string log = standin_test::readFile(state / "requests.log");
        EXPECT_NE(log.find(standin::kFinishPath), std::string::npos) << log;
        EXPECT_NE(log.find("verificatiecode=AB-1"), std::string::npos) << log;

        // Exit status 0 means the program handled the signal and ended by itself instead of being
        // killed by it.
        EXPECT_EQ(program.stopWith(row.signal, 10s), 0);
    }
}

TEST(StandinProgramTest, AnswersTheRequestEndpointWithTheGivenReply) {
    if (!standin_test::haveTool("curl")) GTEST_SKIP() << "needs the curl program";
    testing_support::TempDir dir;
    const auto state = dir.path() / "state";
    // The explicit length 31 keeps the whole literal, including the byte that is not valid UTF-8,
    // and the reply must match it byte for byte.
    const std::string body("<Foutbericht>S04 \xff</Foutbericht>", 31);
    standin_test::writeFile(dir.path() / "body", body);
    Program program({"--port", "0", "--state-dir", state.string(), "--status", "500", "--body-file",
                     (dir.path() / "body").string()});
    const std::uint16_t port = listeningPort(program.firstLine(10s));
    ASSERT_NE(port, 0);

    const auto reply =
        standin_test::curlPost(port, state / "ca.pem", standin::kRequestPath, "x=1", dir.path());
    EXPECT_EQ(reply.status, 500);
    EXPECT_EQ(reply.body, body);
    EXPECT_EQ(program.stopWith(SIGTERM, 10s), 0);
}

}  // namespace
