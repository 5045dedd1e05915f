/*
 * Runs a TLS HTTP server on the loopback address that stands in for the certificate web service in
 * tests. start sets up the state folder, the CA and a fresh server certificate, binds, then runs
 * the accept loop on its own thread. Every request goes through Impl::handle, which records it and
 * answers as its endpoint's Answer says. One mutex guards the answers, the record and the last
 * issued certificate; its condition variable wakes stalled handlers on stop and callers of
 * waitForRequests.
 */
#include "tools/standin-service/StandinService.h"

#include <httplib.h>
#include <signal.h>
#include <stdlib.h>
#include <strings.h>

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

#include "tools/standin-service/CertificateAuthority.h"
#include "tools/standin-service/CertificateRequestAnswer.h"
#include "tools/standin-service/ConnectionAbort.h"
#include "tools/standin-service/FormDecoding.h"

namespace standin {
namespace {

using namespace std::chrono_literals;

constexpr const char* kLoopback = "127.0.0.1";
// The service's forms are a few kilobytes. The bound leaves room for tests of
// bodies past 1 MiB (where curl would add "Expect: 100-continue" on its own)
// and refuses anything far larger (413) before it fills memory.
constexpr size_t kMaximumRequestBody = 4 * 1024 * 1024;
constexpr auto kServerCertificateValidity = 365 * 24h;
constexpr const char* kFinishReply =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><Antwoord><Resultaat>OK</Resultaat></Antwoord>";
constexpr const char* kContentType = "text/xml; charset=utf-8";

// Headers the HTTP library adds to a request itself; no client sent them.
bool addedByLibrary(const std::string& name) {
    for (const char* added : {"REMOTE_ADDR", "REMOTE_PORT", "LOCAL_ADDR", "LOCAL_PORT"}) {
        if (name == added) return true;
    }
    return false;
}

// A host name goes into the server certificate's subjectAltName as "DNS:<host>";
// only name characters may, so that it cannot add other entries.
void checkHostName(const std::string& host) {
    // For example "localhost" passes, while "a,DNS:b" is refused at the comma.
    const bool valid = !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '.' || c == '-';
    });
    if (!valid) throw std::runtime_error("not a host name: \"" + host + "\"");
}

// A client that goes away while the stand-in writes must not end the process.
void ignoreBrokenPipes() {
    struct sigaction current {};
    // Only a default disposition is changed, so a SIGPIPE handler the embedding program set stays
    // in place.
    if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
        signal(SIGPIPE, SIG_IGN);
    }
}

std::filesystem::path makePrivateFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "standin-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place and creates the folder readable only by its owner.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

std::string logEntry(const RecordedRequest& request) {
    std::string entry = request.method + " " + request.path + "\n";
    for (const auto& [name, value] : request.headers) entry += name + ": " + value + "\n";
    entry += "\n" + request.body + "\n\n";
    return entry;
}

void reply(const Answer& answer, httplib::Response& response) {
    response.status = answer.status;
    for (const auto& [name, value] : answer.headers) response.set_header(name, value);
    // A chunkSize of 0 means the whole body at once, with no pauses.
    if (answer.chunkSize == 0) {
        response.set_content(answer.body, kContentType);
        return;
    }
    // The lambda keeps its own copy of the answer, since the library calls it after handle
    // returns. Offset counts bytes already sent: a 10-byte body with chunkSize 4 goes out as 4, 4
    // and 2 bytes, each after a pause, then done().
    response.set_chunked_content_provider(
        kContentType, [answer](size_t offset, httplib::DataSink& sink) {
            if (offset >= answer.body.size()) {
                sink.done();
                return true;
            }
            std::this_thread::sleep_for(answer.chunkPause);
            const size_t n = std::min(answer.chunkSize, answer.body.size() - offset);
            return sink.write(answer.body.data() + offset, n);
        });
}

}  // namespace

std::string RecordedRequest::header(const std::string& name) const {
    for (const auto& [headerName, value] : headers) {
        if (strcasecmp(headerName.c_str(), name.c_str()) == 0) return value;
    }
    return "";
}

std::string RecordedRequest::field(const std::string& name) const {
    return formField(form, name);
}

struct StandinService::Impl {
    explicit Impl(Options o) : options(std::move(o)) {}

    void handle(const httplib::Request& request, httplib::Response& response);
    std::optional<Endpoint> endpointOf(const httplib::Request& request) const;
    void record(const RecordedRequest& recorded, std::optional<Endpoint> endpoint);
    void stallUntilStopped();

    Options options;
    std::filesystem::path stateDir;
    bool ownsStateDir = false;
    std::shared_ptr<const CertificateAuthority> authority;
    ossl::Certificate serverCertificate;
    ossl::Key serverKey;
    std::unique_ptr<httplib::SSLServer> server;
    std::thread listener;
    std::uint16_t port = 0;

    // Guards stopping, both answers, recorded and lastIssuedPem; the library's worker threads and
    // the test's thread share them.
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    bool stopping = false;
    Answer requestAnswer;
    Answer finishAnswer;
    // Each request with its endpoint (nullopt for those answered with 404), in the order record
    // saw them.
    std::vector<std::pair<std::optional<Endpoint>, RecordedRequest>> recorded;
    std::string lastIssuedPem;
};

std::optional<Endpoint> StandinService::Impl::endpointOf(const httplib::Request& request) const {
    // Only a POST to one of the two paths counts; a GET to kRequestPath still gets a 404.
    if (request.method != "POST") return std::nullopt;
    if (request.path == kRequestPath) return Endpoint::Request;
    if (request.path == kFinishPath) return Endpoint::Finish;
    return std::nullopt;
}

void StandinService::Impl::record(const RecordedRequest& request,
                                  std::optional<Endpoint> endpoint) {
    // The log is appended under the lock, so entries from concurrent handlers never interleave;
    // the file is reopened for each entry.
    std::lock_guard lock(mutex);
    recorded.emplace_back(endpoint, request);
    if (!options.requestLog.empty()) {
        std::ofstream log(options.requestLog, std::ios::app | std::ios::binary);
        log << logEntry(request);
    }
    changed.notify_all();
}

void StandinService::Impl::stallUntilStopped() {
    std::unique_lock lock(mutex);
    // Returns at once if stop came first; otherwise only stop's notify releases it.
    changed.wait(lock, [this] { return stopping; });
}

void StandinService::Impl::handle(const httplib::Request& request, httplib::Response& response) {
    RecordedRequest recordedRequest;
    recordedRequest.method = request.method;
    recordedRequest.path = request.path;
    for (const auto& [name, value] : request.headers) {
        if (!addedByLibrary(name)) recordedRequest.headers.emplace_back(name, value);
    }
    recordedRequest.body = request.body;
    recordedRequest.form = decodeForm(request.body);
    const std::optional<Endpoint> endpoint = endpointOf(request);
    // Recorded before anything else, so 404s, drops and stalls are counted and logged too.
    record(recordedRequest, endpoint);

    if (!endpoint) {
        response.status = 404;
        response.set_content("Not Found", "text/plain");
        return;
    }
    Answer answer;
    {
        // The answer is copied under the lock, so a concurrent setAnswer applies only to later
        // requests.
        std::lock_guard lock(mutex);
        answer = *endpoint == Endpoint::Request ? requestAnswer : finishAnswer;
    }
    switch (answer.kind) {
        case Answer::Kind::Reply:
            reply(answer, response);
            return;
        case Answer::Kind::Stall:
            // Once stop releases the stall, the connection is reset, so the client never gets a
            // reply.
            stallUntilStopped();
            abortCurrentConnection();
            return;
        case Answer::Kind::Drop:
            abortCurrentConnection();
            return;
        case Answer::Kind::Normal:
        case Answer::Kind::OtherKeyCertificate:
            break;
    }
    // For Normal and OtherKeyCertificate answers, the finish endpoint always gets the fixed OK
    // reply, and the request endpoint gets the certificate service's reply, with status 200 even
    // when it is a refusal.
    response.status = 200;
    if (*endpoint == Endpoint::Finish) {
        response.set_content(kFinishReply, kContentType);
        return;
    }
    CertificateRequestAnswer reply = answerCertificateRequest(
        recordedRequest.form, *authority,
        answer.kind == Answer::Kind::OtherKeyCertificate ? IssuedKey::Other : IssuedKey::Requested);
    // A refusal leaves the previously issued certificate in place.
    if (!reply.issuedPem.empty()) {
        std::lock_guard lock(mutex);
        lastIssuedPem = reply.issuedPem;
    }
    response.set_content(reply.body, kContentType);
}

StandinService::StandinService() : StandinService(Options{}) {}

StandinService::StandinService(Options options)
    : impl_(std::make_unique<Impl>(std::move(options))) {}

StandinService::~StandinService() {
    stop();
    // Only a folder this object made is removed; a caller's stateDir stays, and the error_code
    // keeps removal failures from throwing out of the destructor.
    if (impl_->ownsStateDir) {
        std::error_code ignored;
        std::filesystem::remove_all(impl_->stateDir, ignored);
    }
}

void StandinService::start() {
    Impl& d = *impl_;
    if (d.server) throw std::runtime_error("stand-in already started");
    checkHostName(d.options.host);
    if (d.options.stateDir.empty()) {
        // A private folder made on an earlier start is reused, so a restart finds the same CA
        // files and caFile() keeps its path.
        if (d.stateDir.empty()) {
            d.stateDir = makePrivateFolder();
            d.ownsStateDir = true;
        }
    } else {
        d.stateDir = d.options.stateDir;
        std::filesystem::create_directories(d.stateDir);
    }
    d.authority = CertificateAuthority::openOrCreate(d.stateDir);
    // The server key is new on every start, while the CA may come from the state folder.
    d.serverKey = newEcKey();
    d.serverCertificate = d.authority->issue(
        CertificateUse::Server, d.serverKey.get(), d.options.host,
        std::chrono::system_clock::now() + kServerCertificateValidity, randomSerial().get());
    ignoreBrokenPipes();

    d.server = std::make_unique<httplib::SSLServer>([&d](SSL_CTX& context) {
        // The context takes TLS 1.2 or newer and sends the issuing CA as a chain certificate, so a
        // client trusting the root can build the path. The comma expression installs the
        // connection note and yields true.
        return SSL_CTX_set_min_proto_version(&context, TLS1_2_VERSION) == 1 &&
               SSL_CTX_use_certificate(&context, d.serverCertificate.get()) == 1 &&
               SSL_CTX_add1_chain_cert(&context, d.authority->issuingCertificate()) == 1 &&
               SSL_CTX_use_PrivateKey(&context, d.serverKey.get()) == 1 &&
               (noteConnectionsPerThread(&context), true);
    });
    if (!d.server->is_valid()) {
        d.server.reset();
        ossl::fail("setting up the TLS context");
    }
    auto handler = [&d](const httplib::Request& request, httplib::Response& response) {
        d.handle(request, response);
    };
    // Every path under these methods reaches handle, so unknown requests are recorded before their
    // 404.
    d.server->Get(".*", handler);
    d.server->Post(".*", handler);
    d.server->Put(".*", handler);
    d.server->Patch(".*", handler);
    d.server->Delete(".*", handler);
    d.server->set_payload_max_length(kMaximumRequestBody);
    // One request per connection: a stop never waits for a client's idle
    // keep-alive connection to time out.
    d.server->set_keep_alive_max_count(1);

    if (d.options.port == 0) {
        // Port 0 in the options means any free port; the bound one is read back for port() and
        // connectTo().
        const int bound = d.server->bind_to_any_port(kLoopback);
        if (bound <= 0) {
            d.server.reset();
            throw std::runtime_error("cannot listen on 127.0.0.1");
        }
        d.port = static_cast<std::uint16_t>(bound);
    } else if (d.server->bind_to_port(kLoopback, d.options.port)) {
        d.port = d.options.port;
    } else {
        d.server.reset();
        throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(d.options.port));
    }
    {
        std::lock_guard lock(d.mutex);
        // Cleared here so that a stop from an earlier run does not release stalls in this one.
        d.stopping = false;
    }
    // listen_after_bind blocks until stop, so it runs on its own thread, which stop joins.
    d.listener = std::thread([&d] { d.server->listen_after_bind(); });
    // The socket already queues connections; wait for the accept loop as well,
    // since a stop before it runs would not reach it. The library offers no
    // signal for that, hence the short polls.
    const auto limit = std::chrono::steady_clock::now() + 10s;
    while (!d.server->is_running()) {
        if (std::chrono::steady_clock::now() > limit) {
            throw std::runtime_error("the stand-in's accept loop did not start");
        }
        std::this_thread::sleep_for(1ms);
    }
}

void StandinService::stop() {
    Impl& d = *impl_;
    if (!d.server) return;
    {
        std::lock_guard lock(d.mutex);
        d.stopping = true;
    }
    d.changed.notify_all();  // stalled requests end now, without a reply
    // Stalled handlers are released first; a worker thread kept in a stall would hold up the
    // server's shutdown and the join below.
    d.server->stop();
    if (d.listener.joinable()) d.listener.join();
    d.server.reset();
}

std::uint16_t StandinService::port() const {
    return impl_->port;
}

std::string StandinService::connectTo() const {
    return std::string(kLoopback) + ":" + std::to_string(impl_->port);
}

std::filesystem::path StandinService::caFile() const {
    return impl_->stateDir / CertificateAuthority::kCaFileName;
}

void StandinService::setAnswer(Endpoint endpoint, Answer answer) {
    std::lock_guard lock(impl_->mutex);
    (endpoint == Endpoint::Request ? impl_->requestAnswer : impl_->finishAnswer) =
        std::move(answer);
}

std::vector<RecordedRequest> StandinService::requests() const {
    std::lock_guard lock(impl_->mutex);
    std::vector<RecordedRequest> all;
    for (const auto& [endpoint, request] : impl_->recorded) all.push_back(request);
    return all;
}

std::vector<RecordedRequest> StandinService::requests(Endpoint endpoint) const {
    std::lock_guard lock(impl_->mutex);
    std::vector<RecordedRequest> matching;
    for (const auto& [recordedEndpoint, request] : impl_->recorded) {
        if (recordedEndpoint == endpoint) matching.push_back(request);
    }
    return matching;
}

std::string StandinService::lastIssuedCertificatePem() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->lastIssuedPem;
}

bool StandinService::waitForRequests(std::size_t count, std::chrono::milliseconds limit) const {
    std::unique_lock lock(impl_->mutex);
    // Counts every recorded request, 404s included; returns true as soon as count is reached, and
    // false when the limit passes first.
    return impl_->changed.wait_for(lock, limit, [&] { return impl_->recorded.size() >= count; });
}

}  // namespace standin
