#include "tests/faults/FaultyTlsServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include "tools/standin-service/CertificateAuthority.h"
#include "tools/standin-service/OpenSsl.h"

namespace faults {
namespace {

using namespace std::chrono_literals;

// 100 * 1024 * 1024 = 104857600 bytes, exactly 1600 of the 64 KiB blocks written below.
constexpr std::size_t kHundredMegabytes = 100 * 1024 * 1024;

using SslContext = standin::ossl::Owned<SSL_CTX, SSL_CTX_free>;
using Ssl = standin::ossl::Owned<SSL, SSL_free>;

// The OpenSSL error queue is cleared so that stale errors do not show up in later TLS calls on
// this thread.
[[noreturn]] void fail(const std::string& what) {
    ERR_clear_error();
    throw std::runtime_error("faulty TLS server: " + what);
}

// An empty string counts as written without a call; otherwise a write of fewer bytes than asked,
// or a failure, returns false.
bool writeAll(SSL* ssl, const std::string& bytes) {
    return bytes.empty() || SSL_write(ssl, bytes.data(), static_cast<int>(bytes.size())) ==
                                static_cast<int>(bytes.size());
}

// Reads one request: its head up to the blank line and as many body bytes
// as Content-Length announces. False when the client stops before that.
bool readRequest(SSL* ssl) {
    // Bytes accumulate until the head's blank line is found; from then on only the total length is
    // checked.
    std::string received;
    std::size_t headEnd = std::string::npos;
    std::size_t wanted = 0;
    char buffer[4096];
    for (;;) {
        if (headEnd == std::string::npos) {
            headEnd = received.find("\r\n\r\n");
            if (headEnd != std::string::npos) {
                std::string head = received.substr(0, headEnd);
                // The head is lower-cased so the field name matches whatever case the client used;
                // 15 is the length of "content-length:", and stoul skips the space after it.
                std::transform(head.begin(), head.end(), head.begin(),
                               [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
                const std::size_t field = head.find("content-length:");
                const std::size_t length =
                    field == std::string::npos ? 0 : std::stoul(head.substr(field + 15));
                // Example: a blank line starting at offset 100 with Content-Length 250 gives
                // wanted = 100 + 4 + 250 = 354 bytes.
                wanted = headEnd + 4 + length;
            }
        }
        if (headEnd != std::string::npos && received.size() >= wanted) return true;
        const int n = SSL_read(ssl, buffer, sizeof buffer);
        // A closed connection, a failed read or the 10 s receive timeout all end the request
        // unread.
        if (n <= 0) return false;
        received.append(buffer, static_cast<std::size_t>(n));
    }
}

// Waits (briefly) until the kernel has sent everything written, so that a
// reset after it does not throw away the reply's first part unsent.
void waitUntilSent(int connection) {
    // Waits at most 200 × 5 ms = 1 s; SIOCOUTQ reports the bytes still in the socket's send queue,
    // and a failing ioctl stops the wait.
    for (int i = 0; i < 200; ++i) {
        int unsent = 0;
        if (ioctl(connection, SIOCOUTQ, &unsent) != 0 || unsent == 0) return;
        std::this_thread::sleep_for(5ms);
    }
}

}  // namespace

// Keeps the OpenSSL context out of the header behind a pointer.
struct FaultyTlsServer::Tls {
    SslContext context;
};

// The certificate is valid for 24 hours and signed with a new EC key and a random serial.
FaultyTlsServer::FaultyTlsServer(Reply reply) : reply_(reply), tls_(std::make_unique<Tls>()) {
    const auto authority = standin::CertificateAuthority::openOrCreate(stateDir_.path());
    const standin::ossl::Key key = standin::newEcKey();
    const standin::ossl::BigNumber serial = standin::randomSerial();
    const standin::ossl::Certificate certificate =
        authority->issue(standin::CertificateUse::Server, key.get(), SERVICE_HOST,
                         std::chrono::system_clock::now() + 24h, serial.get());

    tls_->context.reset(SSL_CTX_new(TLS_server_method()));
    if (!tls_->context) fail("SSL_CTX_new");
    if (SSL_CTX_use_certificate(tls_->context.get(), certificate.get()) != 1 ||
        SSL_CTX_use_PrivateKey(tls_->context.get(), key.get()) != 1) {
        fail("certificate or key refused");
    }

    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) fail("socket");
    // sin_port stays 0, so bind lets the kernel pick a free port, which getsockname then reads
    // back.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        listen(listener_, 4) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        fail("cannot listen on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
    if (pipe2(stopPipe_, O_CLOEXEC) != 0) fail("pipe2");
    // The thread starts last, once the context, listener and stop pipe it uses all exist.
    thread_ = std::thread([this] { serve(); });
}

// The stop byte wakes the thread's poll; joining before the descriptors close keeps the thread
// from polling a closed descriptor.
FaultyTlsServer::~FaultyTlsServer() {
    if (thread_.joinable()) {
        const char stop = 's';
        (void)write(stopPipe_[1], &stop, 1);
        thread_.join();
    }
    for (const int fd : {listener_, stopPipe_[0], stopPipe_[1]}) {
        if (fd >= 0) close(fd);
    }
}

std::string FaultyTlsServer::connectTo() const {
    return "127.0.0.1:" + std::to_string(port_);
}

void FaultyTlsServer::serve() {
    // A client that has gone makes writes fail with EPIPE; the signal it
    // would also raise must not end the test.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    // Only this thread blocks SIGPIPE, so writes to a vanished client fail with EPIPE instead of
    // killing the test process.
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);

    for (;;) {
        pollfd waits[2] = {{listener_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        if (poll(waits, 2, -1) < 0) return;
        // The stop pipe is checked before accepting, so a stop request wins over a waiting
        // connection.
        if ((waits[1].revents & POLLIN) != 0) return;
        const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        // Nothing here waits for a client for ever.
        const timeval limit{10, 0};
        // With these timeouts a silent client makes reads and writes fail after 10 s instead of
        // blocking the thread, which serves one connection at a time.
        setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        answer(connection);
        close(connection);
    }
}

void FaultyTlsServer::answer(int connection) {
    const Ssl ssl(SSL_new(tls_->context.get()));
    // A failed handshake drops the connection without counting a request.
    if (!ssl || SSL_set_fd(ssl.get(), connection) != 1 || SSL_accept(ssl.get()) != 1) {
        ERR_clear_error();
        return;
    }
    if (!readRequest(ssl.get())) return;
    // Counts only requests read to their last body byte.
    ++requestsRead_;

    switch (reply_) {
        // The head announces 4000 body bytes, but only the first 1000 characters of the body are
        // written; replyBytesSent_ adds those 1000.
        case Reply::ResetMidway: {
            const std::string body =
                "<?xml version=\"1.0\" encoding=\"utf-8\"?><Antwoord><Base64Certificate>" +
                std::string(4000, 'A');
            const std::string head =
                "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\n"
                "Content-Length: 4000\r\n\r\n";
            if (writeAll(ssl.get(), head + body.substr(0, 1000))) replyBytesSent_ += 1000;
            // The partial reply must leave the send queue before the reset, or the client might
            // receive none of it.
            waitUntilSent(connection);
            // Linger 0: closing sends a reset instead of an orderly end.
            const linger abortive{1, 0};
            // After this, the close in serve sends a reset instead of an orderly TLS and TCP end.
            setsockopt(connection, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
            return;
        }
        case Reply::HundredMegabytes: {
            const std::string head =
                "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\n"
                "Content-Length: " +
                std::to_string(kHundredMegabytes) + "\r\n\r\n";
            if (!writeAll(ssl.get(), head)) return;
            const std::string block(64 * 1024, 'A');
            // Writing stops at 100 MiB in total or at the first failed write, such as a client
            // that closed or stopped reading past the 10 s send timeout.
            while (replyBytesSent_ < kHundredMegabytes && writeAll(ssl.get(), block)) {
                replyBytesSent_ += block.size();
            }
            // Errors from a write the client cut off are cleared from the queue.
            ERR_clear_error();
            return;
        }
    }
}

}  // namespace faults
