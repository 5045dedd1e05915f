#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

// The stand-in seen through the command-line tools, independent of our own
// URL session and certificate code.
namespace standin_test {

// Whether `tool --version` (or `tool version`) runs.
bool haveTool(const std::string& tool);

struct HttpReply {
    int status = 0;  // 0: curl failed
    std::string body;
};

// POSTs `body` with curl to https://SERVICE_HOST`path`, routed to
// 127.0.0.1:`port` and trusting only `caFile`.
HttpReply curlPost(std::uint16_t port, const std::filesystem::path& caFile, const std::string& path,
                   const std::string& body, const std::filesystem::path& workDir);

// Writes `text` to `path` (binary).
void writeFile(const std::filesystem::path& path, const std::string& text);
std::string readFile(const std::filesystem::path& path);

// Runs a shell command; fails the test (and returns "") when it exits non-zero.
std::string run(const std::string& command);

}  // namespace standin_test
