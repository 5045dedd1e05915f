#pragma once

#include <openssl/ssl.h>

namespace standin {

// The HTTP library hands a handler no access to its connection. It runs each
// connection's TLS handshake and requests on one worker thread, though, so a
// TLS info callback can note the socket per thread. Call on the server's
// context before it accepts anything.
void noteConnectionsPerThread(SSL_CTX* context);

// Resets the connection the calling handler serves: the peer sees it end
// without a reply, and nothing the library writes afterwards reaches it.
void abortCurrentConnection();

}  // namespace standin
