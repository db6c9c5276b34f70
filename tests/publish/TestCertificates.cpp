/*
 * Makes two self-signed authorities and two server certificates by running the openssl command,
 * then records the paths of the resulting files. Each pair is named by a stem, to which .pem and
 * .key are added, and a server's pair can be made only after that of the authority signing it. A
 * failing command throws out of the constructor.
 */
#include "TestCertificates.h"

#include "ChildProcess.h"

#include <stdexcept>

namespace {

// Shared by authorities and servers: each gets a fresh P-256 key. -nodes leaves the key file
// unencrypted, so nothing stops to ask for a passphrase.
const std::vector<std::string> kNewKey = {"-newkey", "ec",    "-pkeyopt", "ec_paramgen_curve:prime256v1",
                                          "-nodes",  "-days", "2"};

// Both output streams are discarded, so the exit code alone decides. After the insertion args[1]
// is the subcommand, which makes the message read "openssl req failed".
void Openssl(std::vector<std::string> args) {
    args.insert(args.begin(), "openssl");
    ChildOptions quiet;
    quiet.searchPath = true;
    quiet.out = ChildStream::Null;
    quiet.err = ChildStream::Null;
    if (RunToEnd(args, quiet) != 0) {
        throw std::runtime_error("openssl " + args[1] + " failed");
    }
}

void MakeCa(const std::string& stem, const std::string& name) {
    std::vector<std::string> args = {"req",  "-x509",       "-keyout", stem + ".key",
                                     "-out", stem + ".pem", "-subj",   "/CN=" + name};
    args.insert(args.end(), kNewKey.begin(), kNewKey.end());
    // Marks the certificate as an authority that may sign others; verifiers reject a chain whose
    // issuer lacks this.
    args.insert(args.end(), {"-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                             "keyUsage=critical,keyCertSign,cRLSign"});
    Openssl(args);
}

void MakeServer(const std::string& stem, const std::string& ca, const std::string& name,
                const std::string& altNames) {
    std::vector<std::string> args = {"req",    "-x509",       "-CA",     ca + ".pem",
                                     "-CAkey", ca + ".key",   "-keyout", stem + ".key",
                                     "-out",   stem + ".pem", "-subj",   "/CN=" + name};
    args.insert(args.end(), kNewKey.begin(), kNewKey.end());
    args.insert(args.end(), {"-addext", "subjectAltName=" + altNames, "-addext",
                             "basicConstraints=critical,CA:FALSE", "-addext", "extendedKeyUsage=serverAuth"});
    Openssl(args);
}

} // namespace

TestCertificates::TestCertificates(const std::string& folder) {
    MakeCa(folder + "/ca", "Tempmon Test CA");
    MakeCa(folder + "/other-ca", "Tempmon Other CA");
    MakeServer(folder + "/server", folder + "/ca", "127.0.0.1", "IP:127.0.0.1,DNS:localhost");
    // Same authority as the server above, so a client trusting it can object only to the name.
    MakeServer(folder + "/other-host", folder + "/ca", "broker.invalid", "DNS:broker.invalid");
    ca = folder + "/ca.pem";
    otherCa = folder + "/other-ca.pem";
    server = folder + "/server.pem";
    serverKey = folder + "/server.key";
    otherHost = folder + "/other-host.pem";
    otherHostKey = folder + "/other-host.key";
}
