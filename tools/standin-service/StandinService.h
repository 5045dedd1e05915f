#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// A local stand-in of the certificate web service, for tests and for trying
// the tool out: HTTPS on 127.0.0.1 only, with its own test CA, the two
// endpoints of the real service, and answers that a test can script.
namespace standin {

enum class Endpoint { Request, Finish };

// What the stand-in does for requests to one endpoint. Every field has a
// braced default so that `Answer{kind, status, body}` builds without
// missing-initializer warnings as fields are added.
struct Answer {
    enum class Kind {
        Normal,  // Request: check the form and issue a certificate (or a
                 // <Foutbericht> error); Finish: 200
        Reply,   // answer `status` with exactly `body` (may be non-UTF-8, empty, anything)
        Stall,   // accept, read the request, then send nothing until stopped
        Drop,    // close the connection without a reply (reset mid-exchange)
        OtherKeyCertificate,  // Request: a valid certificate for a DIFFERENT key than the request's
    };
    Kind kind = Kind::Normal;
    int status = 200;
    std::string body{};
    // Reply only: extra response headers (e.g. "Location" for a redirect).
    std::vector<std::pair<std::string, std::string>> headers{};
    // Reply only, when chunkSize > 0: the body goes out in chunks of that
    // many bytes, each after a pause of chunkPause (a slow but live server).
    std::size_t chunkSize = 0;
    std::chrono::milliseconds chunkPause{0};
};

struct RecordedRequest {
    std::string method, path;
    // As received, though grouped by name: the HTTP library keeps headers in
    // a map ordered by name (case-insensitively), not in arrival order.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;                                       // raw
    std::vector<std::pair<std::string, std::string>> form;  // percent-decoded fields, in order
    std::string header(const std::string& name) const;      // case-insensitive; "" if none
    std::string field(const std::string& name) const;       // "" if none
};

inline constexpr const char* kRequestPath = "/certificaatbeheer/site/Tarvolinde/RequestCertificaat";
inline constexpr const char* kFinishPath =
    "/certificaatbeheer/site/Tarvolinde/SetCertificaatInstallatieVoltooid";

class StandinService {
public:
    struct Options {
        std::string host = SERVICE_HOST;   // the built-in service host (compile definition)
        std::filesystem::path stateDir;    // empty: a private temporary folder
        std::uint16_t port = 0;            // 0: a free port
        std::filesystem::path requestLog;  // each request appended here; empty: none
    };
    // Two constructors rather than `Options options = {}`: a default member
    // initializer of a nested class cannot be used inside its enclosing class.
    StandinService();
    explicit StandinService(Options options);
    ~StandinService();  // stops and joins
    StandinService(const StandinService&) = delete;
    StandinService& operator=(const StandinService&) = delete;

    void start();  // returns once listening; throws std::runtime_error on failure
    void stop();
    std::uint16_t port() const;
    std::string connectTo()
        const;  // "127.0.0.1:PORT", the value for CERTIFICAAT_INSTALLER_CONNECT_TO
    std::filesystem::path caFile()
        const;  // PEM of the root and issuing CA, for CERTIFICAAT_INSTALLER_CA_FILE
    void setAnswer(Endpoint endpoint, Answer answer);  // holds until changed
    std::vector<RecordedRequest> requests() const;     // every request so far, in arrival order
    std::vector<RecordedRequest> requests(Endpoint endpoint) const;
    std::string lastIssuedCertificatePem() const;  // "" when none
    // Blocks until `count` requests have been recorded or `limit` passes.
    bool waitForRequests(std::size_t count, std::chrono::milliseconds limit) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace standin
