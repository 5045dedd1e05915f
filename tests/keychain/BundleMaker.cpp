/*
 * Builds PKCS#12 test bundles by running the openssl tool. The constructor makes one self-signed
 * CA key and certificate in the maker's temporary folder. Each make call then creates a fresh key,
 * a CSR, a leaf signed by that CA, and a chain file of leaf then CA, and exports that chain into a
 * .p12 whose bytes it returns. A running counter names each bundle's files, so bundles never
 * overwrite one another. Any failing command throws with openssl's output.
 */
#include "tests/keychain/BundleMaker.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tests/keychain/Shell.h"
#include "tests/support/TempNssDatabase.h"

namespace keychain_test {
namespace {

using testing_support::runCommand;

// Stderr is merged into the captured output so the exception message carries openssl's complaint;
// any nonzero status throws and aborts the caller's construction or make.
void run(const std::string& command) {
    int status = 0;
    const std::string output = runCommand(command + " 2>&1", &status);
    if (status != 0) throw std::runtime_error(command + " failed: " + output);
}

}  // namespace

// Runs once per maker; every make relies on ca.key and ca.pem already being in dir_, and -nodes
// leaves the CA key unencrypted so later signing needs no passphrase.
BundleMaker::BundleMaker() {
    const auto& dir = dir_.path();
    run("openssl req -x509 -newkey rsa:2048 -nodes -days 30 -keyout " +
        shellQuoted(dir / "ca.key") + " -out " + shellQuoted(dir / "ca.pem") + " -subj " +
        shellQuoted("/CN=" + caCommonName_ + "/O=Keychain tests"));
}

Bundle BundleMaker::make(const BundleRequest& request) {
    const auto& dir = dir_.path();
    // made_ is incremented before use, so the first bundle's files are leaf1.*; the same counter
    // sets the serial below, 1000 + made_ (1001, 1002, ...), so leaves of this one CA never share
    // a serial.
    const std::string name = "leaf" + std::to_string(++made_);
    Bundle bundle{"", dir / (name + ".key"), dir / (name + ".pem")};
    const auto csr = dir / (name + ".csr");
    const auto chain = dir / (name + ".chain.pem");
    const auto p12 = dir / (name + ".p12");
    run("openssl req -newkey rsa:2048 -nodes -keyout " + shellQuoted(bundle.keyFile) + " -out " +
        shellQuoted(csr) + " -subj " + shellQuoted(request.subject));
    run("openssl x509 -req -days 10 -set_serial " + std::to_string(1000 + made_) + " -in " +
        shellQuoted(csr) + " -CA " + shellQuoted(dir / "ca.pem") + " -CAkey " +
        shellQuoted(dir / "ca.key") + " -out " + shellQuoted(bundle.leafFile));
    // Leaf first, then the CA, so the exported bundle carries both certificates.
    run("cat " + shellQuoted(bundle.leafFile) + " " + shellQuoted(dir / "ca.pem") + " > " +
        shellQuoted(chain));
    std::string command = "openssl pkcs12 -export -in " + shellQuoted(chain) + " -out " +
                          shellQuoted(p12) + " -passout " +
                          shellQuoted("pass:" + request.passphrase);
    // With withKey false, -nokeys makes a certificates-only bundle, but keyFile still names the
    // key generated above.
    command += request.withKey ? " -inkey " + shellQuoted(bundle.keyFile) : " -nokeys";
    // Only Legacy3Des adds flags; Aes adds none and takes the tool's defaults.
    if (request.encryption == Encryption::Legacy3Des) {
        command += " -keypbe PBE-SHA1-3DES -certpbe PBE-SHA1-3DES -macalg sha1";
    }
    run(command);
    bundle.bytes = readFile(p12);
    return bundle;
}

// Returns the tool's whole output, stderr included, unparsed, so tests compare strings produced by
// the same command.
std::string keyModulus(const std::filesystem::path& keyFile) {
    int status = 0;
    const std::string modulus =
        runCommand("openssl rsa -noout -modulus -in " + shellQuoted(keyFile) + " 2>&1", &status);
    if (status != 0) throw std::runtime_error("openssl rsa failed: " + modulus);
    return modulus;
}

}  // namespace keychain_test
