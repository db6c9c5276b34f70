// devserver: a simulated serial-to-network device server for the network tests of the link library.
#include "DeviceOptions.h"
#include "DeviceServer.h"

#include <arpa/inet.h>
#include <csignal>
#include <cstdio>

namespace {

// Set by the signal handler and handed to Run; volatile sig_atomic_t is a type that a handler may
// write.
volatile sig_atomic_t stopRequested = 0;

void OnSignal(int) {
    stopRequested = 1;
}

} // namespace

int main(int argc, char** argv) {
    DeviceOptions options;
    if (!ParseDeviceOptions(argc, argv, options)) {
        return 2;
    }
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    // With SIGPIPE ignored, writing to a connection closed by the peer returns an error instead of
    // ending the process.
    signal(SIGPIPE, SIG_IGN);

    DeviceServer server(options);
    if (!server.Start()) {
        return 1;
    }
    char address[INET_ADDRSTRLEN] = {};
    in_addr in{};
    in.s_addr = options.address;
    inet_ntop(AF_INET, &in, address, sizeof address);
    std::printf("DEVICE %s\nREADY\n", address);
    // On a pipe stdout is fully buffered, so without the flush a waiting test might not see READY.
    std::fflush(stdout);
    server.Run(stopRequested);
    return 0;
}
