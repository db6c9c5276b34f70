#include "Interrupt.h"

#include "CReader.h"
#include "ExitCode.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>
#ifdef _WIN32
#include <windows.h>
#endif

#include <unistd.h>

namespace {

// The first signal; 0 while there was none. Atomic, as every reader's thread reads it.
std::atomic<int> g_signal{0};
// One slot for each reader of a run; the handler stops every one that is set.
constexpr int kMaxTargets = 256;
std::atomic<CReader*> g_targets[kMaxTargets];
static_assert(std::atomic<CReader*>::is_always_lock_free && std::atomic<bool>::is_always_lock_free &&
                  std::atomic<int>::is_always_lock_free,
              "the signal handler may only touch lock-free atomics");

void OnInterrupt(int signalNumber) {
    const int savedErrno = errno; // the thread the signal cut into may be about to read it
    if (g_signal != 0) {
        // The user asks again: no more waiting for the reader. A broken pipe is no one asking; the
        // write that raised it fails and the run is already ending.
        if (signalNumber != SIGPIPE) {
            ::_exit(kExitSignalBase + signalNumber);
        }
        errno = savedErrno;
        return;
    }
    g_signal = signalNumber;
    for (std::atomic<CReader*>& target : g_targets) {
        if (CReader* reader = target.load()) {
            reader->RequestStop();
        }
    }
    errno = savedErrno;
}

} // namespace

#ifdef _WIN32
// Ctrl+C, Ctrl+Break and closing the console window: the handler runs on a thread of its own there.
static BOOL WINAPI OnConsoleControl(DWORD event) {
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) {
        OnInterrupt(SIGINT);
        return TRUE;
    }
    return FALSE;
}

void InstallInterruptHandler() {
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}
#else
void InstallInterruptHandler() {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        struct sigaction before {};
        sigaction(signalNumber, nullptr, &before);
        if (signalNumber == SIGHUP && before.sa_handler == SIG_IGN) {
            continue; // started under nohup: a closed terminal is meant not to end the run
        }
        sigaction(signalNumber, &action, nullptr);
    }
}
#endif

bool Interrupted() {
    return g_signal != 0;
}

int InterruptExitCode() {
    return kExitSignalBase + g_signal;
}

void AddInterruptTarget(CReader* reader) {
    for (std::atomic<CReader*>& target : g_targets) {
        CReader* empty = nullptr;
        if (target.compare_exchange_strong(empty, reader)) {
            return;
        }
    }
}

void RemoveInterruptTarget(CReader* reader) {
    for (std::atomic<CReader*>& target : g_targets) {
        CReader* expected = reader;
        if (target.compare_exchange_strong(expected, nullptr)) {
            return;
        }
    }
}

bool WaitUnlessInterrupted(int milliseconds) {
    constexpr auto kStep = std::chrono::milliseconds(20);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!Interrupted()) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= end) {
            return true;
        }
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(kStep, end - now));
    }
    return false;
}
