// The shared URL session against the local stand-in of the web service: what
// goes out on the wire, what comes back to the handler, and every way an
// exchange can fail. All traffic stays on 127.0.0.1 (CONNECT_TO).
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/core/ProcessEnding.h"
#include "platform/net/UrlSession.h"
#include "tests/support/ScopedEnv.h"
#include "tools/standin-service/StandinService.h"

namespace {

using namespace std::chrono_literals;
using platform::URLErrorKind;
using platform::URLRequest;
using testing_support::ScopedEnv;

const std::string kServiceHost = SERVICE_HOST;
const std::string kRequestUrl = "https://" + kServiceHost + standin::kRequestPath;

// What one task's handler was given, on which thread and how often.
struct Completion {
    std::optional<std::string> data;
    std::optional<platform::URLResponse> response;
    std::optional<platform::URLError> error;
    std::thread::id thread;
    int calls = 0;
};

// One data task and a way to wait for its handler. The state is shared with
// the handler, so a late or second call cannot touch a finished test.
class Task {
public:
    explicit Task(URLRequest request) : state_(std::make_shared<State>()) {
        auto state = state_;
        auto task = platform::URLSession::sharedSession().dataTaskWithRequest(
            std::move(request), [state](const std::optional<std::string>& data,
                                        const std::optional<platform::URLResponse>& response,
                                        const std::optional<platform::URLError>& error) {
                std::lock_guard lock(state->mutex);
                state->completion.data = data;
                state->completion.response = response;
                state->completion.error = error;
                state->completion.thread = std::this_thread::get_id();
                ++state->completion.calls;
                state->called.notify_all();
            });
        // The caller keeps no reference: the session must carry the exchange.
        task->resume();
    }

    // The handler's arguments once it has run; a failure after `limit`.
    Completion wait(std::chrono::milliseconds limit = 20s) const {
        std::unique_lock lock(state_->mutex);
        if (!state_->called.wait_for(lock, limit, [&] { return state_->completion.calls > 0; })) {
            ADD_FAILURE() << "the handler was not called within " << limit.count() << " ms";
        }
        return state_->completion;
    }

    // How often the handler has run so far.
    int calls() const {
        std::lock_guard lock(state_->mutex);
        return state_->completion.calls;
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable called;
        Completion completion;
    };
    std::shared_ptr<State> state_;
};

Completion exchange(URLRequest request, std::chrono::milliseconds limit = 20s) {
    return Task(std::move(request)).wait(limit);
}

URLRequest formPost(const std::string& body, double timeoutInterval = 60.0) {
    URLRequest request = URLRequest::requestWithURL(
        kRequestUrl, platform::kURLRequestUseProtocolCachePolicy, timeoutInterval);
    request.setHTTPMethod("POST");
    request.setValue("application/x-www-form-urlencoded", "Content-Type");
    request.setValue(kServiceHost, "Host");
    request.setValue(std::to_string(body.size()), "Content-Length");
    request.setHTTPBody(body);
    return request;
}

// A port on 127.0.0.1 that nothing listens on (bound, then released).
std::uint16_t closedPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("cannot find a free port");
    }
    close(fd);
    return ntohs(address.sin_port);
}

void expectError(const Completion& completion, URLErrorKind kind, const std::string& fragment) {
    ASSERT_TRUE(completion.error.has_value()) << "status " << completion.response->statusCode;
    EXPECT_EQ(completion.error->kind, kind) << completion.error->localizedDescription;
    EXPECT_NE(completion.error->localizedDescription.find(fragment), std::string::npos)
        << completion.error->localizedDescription;
    EXPECT_FALSE(completion.data.has_value());
    EXPECT_FALSE(completion.response.has_value());
    EXPECT_EQ(completion.calls, 1);
}

class UrlSessionTest : public testing::Test {
protected:
    void SetUp() override {
        service_.start();
        connectTo_.emplace("CERTIFICAAT_INSTALLER_CONNECT_TO", service_.connectTo());
        caFile_.emplace("CERTIFICAAT_INSTALLER_CA_FILE", service_.caFile().string());
    }

    standin::StandinService service_;
    std::optional<ScopedEnv> connectTo_;
    std::optional<ScopedEnv> caFile_;
};

TEST_F(UrlSessionTest, SendsMethodHeadersAndBodyExactlyAsSet) {
    // Over 1 MiB, where curl would add "Expect: 100-continue" on its own; the
    // values hold what a form post passes unencoded ("&", "=", blanks, UTF-8).
    const std::string body =
        "verificatiecode=AB-12&34=5&gebruikersnummer=Jörg x&pad=" + std::string(1024 * 1024, 'A');
    URLRequest request = formPost(body);
    // Spelled unlike the URL's host: only the header set here can arrive so.
    request.setValue("Certificaatbeheer.HAVIRO.example", "Host");
    // The stand-in's HTTP library refuses form bodies over 8 KiB (413).
    request.setValue("text/plain; charset=utf-8", "Content-Type");

    const Completion completion = exchange(request);
    ASSERT_FALSE(completion.error.has_value()) << completion.error->localizedDescription;
    EXPECT_EQ(completion.response->statusCode, 200);

    const auto received = service_.requests();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].method, "POST");
    EXPECT_EQ(received[0].path, standin::kRequestPath);
    EXPECT_EQ(received[0].body, body);
    EXPECT_EQ(received[0].header("Host"), "Certificaatbeheer.HAVIRO.example");
    EXPECT_EQ(received[0].header("Content-Length"), std::to_string(body.size()));
    EXPECT_EQ(received[0].header("Content-Type"), "text/plain; charset=utf-8");
    std::vector<std::string> names;
    for (const auto& [name, value] : received[0].headers) names.push_back(name);
    std::sort(names.begin(), names.end());
    // Nothing of curl's own: no Expect, Accept, User-Agent or the like.
    EXPECT_EQ(names, (std::vector<std::string>{"Content-Length", "Content-Type", "Host"}));
}

TEST_F(UrlSessionTest, HandlerRunsExactlyOnceOnTheSessionThread) {
    const Task first(formPost("a=1"));
    const Task second(formPost("b=2"));
    const Completion one = first.wait();
    const Completion two = second.wait();
    // A later exchange has passed through the same thread since, so a second
    // call of an earlier handler would have happened by now.
    const Completion three = exchange(formPost("c=3"));

    for (const Completion* completion : {&one, &two, &three}) {
        EXPECT_EQ(completion->calls, 1);
        EXPECT_NE(completion->thread, std::this_thread::get_id());
        EXPECT_EQ(completion->thread, one.thread);  // one background thread for all
        ASSERT_TRUE(completion->response.has_value());
        EXPECT_EQ(completion->response->statusCode, 200);
    }
    EXPECT_EQ(first.wait().calls, 1);
    EXPECT_EQ(second.wait().calls, 1);
}

TEST_F(UrlSessionTest, ReplyReachesTheHandlerAsItIsWhateverTheStatus) {
    struct Row {
        const char* name;
        int status;
        std::string body;
        std::vector<std::pair<std::string, std::string>> headers;
    };
    const Row rows[] = {
        {"xml", 200, "<Antwoord><Foutbericht>x</Foutbericht></Antwoord>", {}},
        {"no content", 204, "", {}},
        // Redirects are not followed: the handler gets the 302 itself.
        {"redirect", 302, "elders", {{"Location", "https://" + kServiceHost + "/elders"}}},
        {"not found", 404, "niet gevonden", {}},
        {"server error, not UTF-8", 500, std::string("\xff\xfe\x00\x80", 4), {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const size_t before = service_.requests().size();
        service_.setAnswer(standin::Endpoint::Request,
                           {standin::Answer::Kind::Reply, row.status, row.body, row.headers});
        const Completion completion = exchange(formPost("x=1"));
        ASSERT_FALSE(completion.error.has_value()) << completion.error->localizedDescription;
        ASSERT_TRUE(completion.response.has_value());
        EXPECT_EQ(completion.response->statusCode, row.status);
        EXPECT_EQ(completion.data, row.body);
        EXPECT_EQ(service_.requests().size(), before + 1);
    }
}

TEST_F(UrlSessionTest, ServerThatGoesQuietTimesOutAfterTheInterval) {
    service_.setAnswer(standin::Endpoint::Request, {standin::Answer::Kind::Stall});
    const auto start = std::chrono::steady_clock::now();
    const Completion completion = exchange(formPost("x=1", 1.0));
    const auto elapsed = std::chrono::steady_clock::now() - start;

    expectError(completion, URLErrorKind::TimedOut, "time-out");
    EXPECT_GE(elapsed, 900ms) << "fired before the interval had passed";
}

// The ending mark stays set for the rest of the process; ctest runs every test
// in a process of its own.
TEST_F(UrlSessionTest, EndingTheProgramCancelsExchangesWithoutTheirHandlers) {
    service_.setAnswer(standin::Endpoint::Request, {standin::Answer::Kind::Stall});
    const Task stalled(formPost("x=1"));
    ASSERT_TRUE(service_.waitForRequests(1, 20s));

    platform::markProcessEnding();
    const Task late(formPost("x=2"));
    ASSERT_TRUE(platform::URLSession::invalidateSharedSession(5s))
        << "the session's thread did not end";

    // Joined: neither handler can run any more, and nothing more went out.
    EXPECT_EQ(stalled.calls(), 0);
    EXPECT_EQ(late.calls(), 0);
    EXPECT_EQ(service_.requests().size(), 1u);
}

TEST_F(UrlSessionTest, SlowButSteadyReplyIsNotCutOff) {
    // The interval limits silence, not the whole exchange: eight pieces with
    // pauses of a sixth of the interval take longer than the interval in all.
    standin::Answer answer{standin::Answer::Kind::Reply, 200, "0123456789abcdef"};
    answer.chunkSize = 2;
    answer.chunkPause = 250ms;
    service_.setAnswer(standin::Endpoint::Request, answer);

    const Completion completion = exchange(formPost("x=1", 1.5));
    ASSERT_FALSE(completion.error.has_value()) << completion.error->localizedDescription;
    EXPECT_EQ(completion.data, "0123456789abcdef");
}

TEST_F(UrlSessionTest, DroppedConnectionIsReportedAsLost) {
    service_.setAnswer(standin::Endpoint::Request, {standin::Answer::Kind::Drop});
    expectError(exchange(formPost("x=1")), URLErrorKind::NetworkConnectionLost, "verbroken");
    EXPECT_EQ(service_.requests().size(), 1u);
}

TEST_F(UrlSessionTest, ReplyIsBoundedInSize) {
    struct Row {
        const char* name;
        size_t size;
        bool accepted;
    };
    const Row rows[] = {
        {"exactly the limit", platform::kMaximumResponseSize, true},
        {"one byte more", platform::kMaximumResponseSize + 1, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        service_.setAnswer(standin::Endpoint::Request,
                           {standin::Answer::Kind::Reply, 200, std::string(row.size, 'x')});
        const Completion completion = exchange(formPost("x=1"));
        if (row.accepted) {
            ASSERT_FALSE(completion.error.has_value()) << completion.error->localizedDescription;
            EXPECT_EQ(completion.data->size(), row.size);
        } else {
            expectError(completion, URLErrorKind::DataLengthExceedsMaximum, "te groot");
        }
    }
}

TEST(UrlSessionTlsTest, ServerCertificateIsVerified) {
    struct Row {
        const char* name;
        std::string certificateHost;  // the name the stand-in's certificate is for
        bool trustStandinCa;
        URLErrorKind kind;
        const char* fragment;
    };
    const Row rows[] = {
        {"issued by an unknown CA", kServiceHost, false, URLErrorKind::ServerCertificateUntrusted,
         "niet vertrouwd"},
        {"issued for another host", "andere-server.example", true,
         URLErrorKind::ServerCertificateHostMismatch, "andere server"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        standin::StandinService::Options options;
        options.host = row.certificateHost;
        standin::StandinService service(options);
        service.start();
        ScopedEnv connectTo("CERTIFICAAT_INSTALLER_CONNECT_TO", service.connectTo());
        ScopedEnv caFile(
            "CERTIFICAAT_INSTALLER_CA_FILE",
            row.trustStandinCa ? std::optional(service.caFile().string()) : std::nullopt);

        expectError(exchange(formPost("verificatiecode=geheim")), row.kind, row.fragment);
        EXPECT_TRUE(service.requests().empty()) << "the form reached an unverified server";
    }
}

TEST(UrlSessionConnectTest, ClosedPortIsReportedAsRefused) {
    ScopedEnv connectTo("CERTIFICAAT_INSTALLER_CONNECT_TO",
                        "127.0.0.1:" + std::to_string(closedPort()));
    expectError(exchange(formPost("x=1")), URLErrorKind::CannotConnectToHost, "weigert");
}

TEST(UrlSessionAddressTest, OnlyHttpsAddressesAreUsed) {
    // Anything that did try to connect would meet a closed local port and
    // fail with another kind of error.
    ScopedEnv connectTo("CERTIFICAAT_INSTALLER_CONNECT_TO",
                        "127.0.0.1:" + std::to_string(closedPort()));
    struct Row {
        const char* name;
        std::string url;
        const char* fragment;
    };
    const Row rows[] = {
        {"no address", "", "ongeldig"},
        {"plain http", "http://" + kServiceHost + standin::kRequestPath, "https"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        URLRequest request = formPost("x=1");
        request = URLRequest::requestWithURL(row.url, 0, 60.0);
        request.setHTTPMethod("POST");
        request.setHTTPBody("x=1");
        const Completion completion = exchange(request);
        expectError(completion, URLErrorKind::BadURL, row.fragment);
        EXPECT_NE(completion.thread, std::this_thread::get_id());
    }
}

}  // namespace
