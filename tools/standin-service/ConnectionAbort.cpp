#include "tools/standin-service/ConnectionAbort.h"

#include <sys/socket.h>
#include <unistd.h>

namespace standin {
namespace {

thread_local int currentConnection = -1;

void onTlsEvent(const SSL* ssl, int where, int) {
    if ((where & SSL_CB_HANDSHAKE_START) != 0) currentConnection = SSL_get_fd(ssl);
}

}  // namespace

void noteConnectionsPerThread(SSL_CTX* context) {
    SSL_CTX_set_info_callback(context, onTlsEvent);
}

void abortCurrentConnection() {
    const int fd = currentConnection;
    if (fd < 0) return;
    currentConnection = -1;
    // Linger 0: closing sends a reset instead of an orderly end.
    const linger abortive{1, 0};
    (void)setsockopt(fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
    // The library still owns the descriptor number and will write to it and
    // close it. Putting an unconnected datagram socket in its place closes the
    // connection now, makes those writes fail harmlessly (no SIGPIPE) and
    // leaves the library's own close() something valid to close.
    const int placeholder = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (placeholder < 0) {
        (void)shutdown(fd, SHUT_RDWR);
        return;
    }
    (void)dup2(placeholder, fd);
    (void)close(placeholder);
}

}  // namespace standin
