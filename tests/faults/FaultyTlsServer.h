#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "tests/support/TempDir.h"

namespace faults {

// An HTTPS server on 127.0.0.1 that reads one request properly and then
// breaks its reply in a way the stand-in cannot: it holds a certificate for
// the service's host from the stand-in's CA (the one process-wide CA that
// every stand-in of this process trusts), so a client that trusts the
// stand-in reaches the broken reply.
class FaultyTlsServer {
public:
    enum class Reply {
        // The status line, the headers (announcing 4000 bytes) and the first
        // 1000 bytes of a certificate reply, then a reset.
        ResetMidway,
        // Announces 100 MB and sends them until the client gives up.
        HundredMegabytes,
    };

    explicit FaultyTlsServer(Reply reply);
    ~FaultyTlsServer();  // stops and joins
    FaultyTlsServer(const FaultyTlsServer&) = delete;
    FaultyTlsServer& operator=(const FaultyTlsServer&) = delete;

    // "127.0.0.1:PORT", for CERTIFICAAT_INSTALLER_CONNECT_TO.
    std::string connectTo() const;
    // Requests read in full so far.
    std::size_t requestsRead() const { return requestsRead_.load(); }
    // Reply bytes the client took before the connection ended.
    std::size_t replyBytesSent() const { return replyBytesSent_.load(); }

private:
    void serve();
    void answer(int connection);

    Reply reply_;
    testing_support::TempDir stateDir_;
    struct Tls;
    std::unique_ptr<Tls> tls_;
    int listener_ = -1;
    int stopPipe_[2] = {-1, -1};
    std::uint16_t port_ = 0;
    std::atomic<std::size_t> requestsRead_{0};
    std::atomic<std::size_t> replyBytesSent_{0};
    std::thread thread_;
};

}  // namespace faults
