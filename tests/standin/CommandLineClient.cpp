#include "tests/standin/CommandLineClient.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/support/TempNssDatabase.h"

namespace standin_test {

bool haveTool(const std::string& tool) {
    int status = 0;
    // command -v exits zero only when the shell finds the tool, so the tool is looked up, not run.
    testing_support::runCommand("command -v '" + tool + "' >/dev/null 2>&1", &status);
    return status == 0;
}

void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string run(const std::string& command) {
    int status = 0;
    std::string output = testing_support::runCommand(command + " 2>&1", &status);
    EXPECT_EQ(status, 0) << command << "\n" << output;
    return status == 0 ? output : "";
}

HttpReply curlPost(std::uint16_t port, const std::filesystem::path& caFile, const std::string& path,
                   const std::string& body, const std::filesystem::path& workDir) {
    const auto bodyFile = workDir / "curl-body";
    const auto replyFile = workDir / "curl-reply";
    writeFile(bodyFile, body);
    std::filesystem::remove(replyFile);
    int status = 0;
    const std::string code = testing_support::runCommand(
        "curl -sS --max-time 20 --cacert '" + caFile.string() +
            "' --connect-to ::127.0.0.1:" + std::to_string(port) +
            " -H 'Content-Type: application/x-www-form-urlencoded' --data-binary @'" +
            bodyFile.string() + "' -o '" + replyFile.string() + "' -w '%{http_code}' 'https://" +
            SERVICE_HOST + path + "'",
        &status);
    // A non-zero curl exit gives status 0 with an empty body.
    if (status != 0) {
        ADD_FAILURE() << "curl failed (" << status << ")";
        return {};
    }
    return {std::stoi(code), readFile(replyFile)};
}

}  // namespace standin_test
