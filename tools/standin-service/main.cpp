// standin-service: the local stand-in of the certificate web service as a
// program, for trying the tool out (scripts/run).
//
//   standin-service --port N --state-dir DIR [--status N --body-file F]
//
// Keeps its CA in DIR (DIR/ca.pem is the file to trust), appends every request
// to DIR/requests.log, prints "listening 127.0.0.1:PORT" once it accepts
// connections and stops on SIGTERM or SIGINT. With --status and --body-file
// every call of the request endpoint gets that status and body.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "tools/standin-service/StandinService.h"

namespace {

[[noreturn]] void usage(const std::string& problem) {
    std::cerr << "standin-service: " << problem << "\n"
              << "usage: standin-service --port N --state-dir DIR [--status N --body-file F]\n";
    std::exit(2);
}

int number(const std::string& text, const char* what, int low, int high) {
    try {
        size_t used = 0;
        const int value = std::stoi(text, &used);
        if (used == text.size() && value >= low && value <= high) return value;
    } catch (const std::exception&) {
    }
    usage(std::string("bad ") + what + ": " + text);
}

}  // namespace

int main(int argc, char** argv) {
    standin::StandinService::Options options;
    int status = 0;
    std::string bodyFile;
    bool havePort = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (i + 1 >= argc) usage("missing value after " + argument);
        const std::string value = argv[++i];
        if (argument == "--port") {
            options.port = static_cast<std::uint16_t>(number(value, "port", 0, 65535));
            havePort = true;
        } else if (argument == "--state-dir") {
            options.stateDir = value;
        } else if (argument == "--status") {
            status = number(value, "status", 100, 999);
        } else if (argument == "--body-file") {
            bodyFile = value;
        } else {
            usage("unknown argument " + argument);
        }
    }
    if (!havePort || options.stateDir.empty()) usage("--port and --state-dir are required");
    if ((status == 0) != bodyFile.empty()) usage("--status and --body-file go together");
    options.requestLog = options.stateDir / "requests.log";

    // Blocked here, before any thread exists, so that every thread inherits the
    // mask and sigwait below is the one place the signals arrive.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    standin::StandinService service(options);
    if (status != 0) {
        std::ifstream in(bodyFile, std::ios::binary);
        if (!in) usage("cannot read " + bodyFile);
        std::ostringstream body;
        body << in.rdbuf();
        service.setAnswer(standin::Endpoint::Request,
                          standin::Answer{standin::Answer::Kind::Reply, status, body.str()});
    }
    try {
        service.start();
    } catch (const std::exception& error) {
        std::cerr << "standin-service: " << error.what() << "\n";
        return 1;
    }
    std::cout << "listening " << service.connectTo() << std::endl;

    int received = 0;
    sigwait(&stopSignals, &received);
    service.stop();
    return 0;
}
