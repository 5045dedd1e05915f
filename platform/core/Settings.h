#pragma once

#include <chrono>
#include <optional>
#include <string>

// The tool's settings. Each is read from the environment on every call, with a
// built-in default; only the platform layer reads them.
namespace platform::settings {

// CERTIFICAAT_INSTALLER_STORE: the certificate store, an NSS database folder
// with or without the "sql:" prefix. Empty: the user's own NSS database.
std::string store();

// CERTIFICAAT_INSTALLER_BUNDLE_PASSPHRASE: the PKCS#12 bundle's password.
// Default "transitSeal".
std::string bundlePassphrase();

// CERTIFICAAT_INSTALLER_CA_FILE: extra trusted CA certificates (PEM) for TLS
// and for building chains. Empty: none.
std::string caFile();

// CERTIFICAAT_INSTALLER_CONNECT_TO: "127.0.0.1:PORT"; every HTTPS connection
// goes there instead, while the address, the Host header and the server
// certificate check stay those of the real host. Empty: none.
std::string connectTo();

// CERTIFICAAT_INSTALLER_STORE_WAIT: how long, in seconds, an import waits for
// a store that another program (another installer among them) is writing.
// Default 30; a value that is no number of seconds from 0 up gives the default.
std::chrono::milliseconds storeWait();

}  // namespace platform::settings
