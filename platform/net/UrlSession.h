#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// NSURLRequestUseProtocolCachePolicy: the protocol's own caching rules.
inline constexpr int kURLRequestUseProtocolCachePolicy = 0;

// What one exchange sends. Headers go out exactly as set, in the order first
// set; nothing is added that changes them.
class URLRequest {
public:
    // An empty url stands for an address that could not be made; its task
    // fails with an error.
    static URLRequest requestWithURL(std::string url, int cachePolicy, double timeoutInterval);

    void setHTTPMethod(std::string method) { method_ = std::move(method); }
    // Replaces a header of the same name (compared case-insensitively).
    void setValue(const std::string& value, const std::string& field);
    void setHTTPBody(std::string body) { body_ = std::move(body); }

    const std::string& url() const { return url_; }
    const std::string& method() const { return method_; }
    const std::vector<std::pair<std::string, std::string>>& headers() const { return headers_; }
    const std::string& body() const { return body_; }
    int cachePolicy() const { return cachePolicy_; }
    double timeoutInterval() const { return timeoutInterval_; }

private:
    std::string url_;
    std::string method_ = "GET";
    std::vector<std::pair<std::string, std::string>> headers_;
    std::string body_;
    int cachePolicy_ = kURLRequestUseProtocolCachePolicy;
    double timeoutInterval_ = 60.0;
};

struct URLResponse {
    std::int64_t statusCode = 0;
};

enum class URLErrorKind {
    TimedOut,
    CannotFindHost,
    CannotConnectToHost,
    NetworkConnectionLost,
    ServerCertificateUntrusted,
    ServerCertificateHostMismatch,
    SecureConnectionFailed,
    DataLengthExceedsMaximum,  // the reply is larger than kMaximumResponseSize
    BadURL,
    Other,
};

// Replies are held in memory; anything larger fails with
// DataLengthExceedsMaximum instead of exhausting it.
inline constexpr std::size_t kMaximumResponseSize = 16 * 1024 * 1024;

struct URLError {
    URLErrorKind kind = URLErrorKind::Other;
    int code = 0;  // the transport library's own code
    // A readable Dutch sentence: it reaches the user's screen.
    std::string localizedDescription;
};

// Called exactly once, on the session's background thread (never the main
// thread): the reply's bytes and the response when the exchange completed,
// else the error (data and response absent).
using DataTaskHandler = std::function<void(const std::optional<std::string>& data,
                                           const std::optional<URLResponse>& response,
                                           const std::optional<URLError>& error)>;

class URLSessionDataTask {
public:
    virtual ~URLSessionDataTask() = default;
    // Starts the exchange. Returns at once.
    virtual void resume() = 0;
};

// The shared session: one background thread runs every exchange. Only https
// addresses are served; the server is verified against the system CA store
// (plus the CA-file setting), redirects are not followed, and the time-out
// interval is an idle time-out: the exchange fails once no data has moved for
// that long, connecting included.
class URLSession {
public:
    static URLSession& sharedSession();
    // Ends the shared session for good, when one was made: exchanges under
    // way are cancelled and no new one starts, without their handlers being
    // called; a handler already running is let finish. True once the
    // session's thread has ended (or there was none); false when it is still
    // inside a handler after `wait`. Main thread, as the program ends.
    static bool invalidateSharedSession(std::chrono::milliseconds wait);
    virtual ~URLSession() = default;
    virtual std::shared_ptr<URLSessionDataTask> dataTaskWithRequest(URLRequest request,
                                                                    DataTaskHandler handler) = 0;
};

}  // namespace platform
