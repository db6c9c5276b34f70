// Many readers publishing: readersim readers measured by tempmon-cli every 2 s, each its own `--port`,
// publishing to a real Mosquitto on loopback inside a network namespace of the benchmark's own (root
// only). Three phases:
//  - steady (2 min): CPU time and resident memory of tempmon-cli per reader, and the publish latency of
//    each measurement: from its JSON line on tempmon-cli's standard output (printed right after it was
//    stored with its publish mark) to its message at a subscriber, matched by record_id and both taken
//    on this program's clock (the payload's `time` has whole seconds only);
//  - outage (60 s): the broker stopped as an operator stops it; the series goes on storing;
//  - drain: the broker back; the messages that waited, in messages per second from the first of them to
//    reach the subscriber to the last.
// BENCH_READERS (20), BENCH_READERS_EVERY (2 s), BENCH_READERS_LOAD (1 s), BENCH_READERS_SECONDS (120)
// and BENCH_READERS_OUTAGE_SECONDS (60) change the run; BENCH_READERS_PER_PROCESS (all) splits the readers
// over several tempmon-cli.
#include "BenchLine.h"
#include "BenchSandbox.h"
#include "BrokerProcess.h"
#include "ChildProcess.h"
#include "NetNamespace.h"
#include "SimProcess.h"

#include <mosquitto.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <poll.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBrokerPort = 1883;
// The readers take COM11 upwards, one number each; with names up to kSealedComs that leaves room
// for 40 - 11 + 1 = 30 of them.
constexpr int kFirstCom = 11;
constexpr int kSealedComs = 40;
// TimedSubscriber spells this prefix out in its topics "bench/+/measurement" and "bench/status",
// so a change here has to be made there too.
constexpr const char* kPrefix = "bench";
constexpr int kDrainTimeoutS = 120;
constexpr int kArrivalTimeoutS = 30;

constexpr double kCpuPercentTarget = 2.0; // of one core, per reader
constexpr double kRssPerReaderTargetMb = 4.0;
constexpr double kMedianLatencyTargetMs = 250;
constexpr double kWorstLatencyTargetMs = 2000; // within one period: publishing keeps up
constexpr double kDrainTargetPerS = 100;       // ten times what 20 readers every 2 s make

// An unset or empty variable gives the fallback. Text that is no number becomes 0 through atof,
// which Bench() refuses for the reader count and the measuring period but accepts as an outage
// length.
double Setting(const char* name, double fallback) {
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::atof(text) : fallback;
}

double Seconds(Clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

// A subscriber of its own for the figures: a session the broker keeps (so what is published while it is
// away waits for it), every message's receive time, and after a broker restart back within 100 ms.
class TimedSubscriber {
public:
    // The client id is fixed and the clean-session flag false, which is what makes the broker keep
    // the session. The callbacks get `this` as their user data, so the object must stay where it
    // is, and the thread starts last, when the client is fully set up.
    TimedSubscriber() {
        mosquitto_lib_init();
        client_ = mosquitto_new("bench-readers-subscriber", false, this);
        mosquitto_connect_callback_set(client_, &TimedSubscriber::OnConnect);
        mosquitto_subscribe_callback_set(client_, &TimedSubscriber::OnSubscribe);
        mosquitto_message_callback_set(client_, &TimedSubscriber::OnMessage);
        thread_ = std::thread([this] { Run(); });
    }
    // Run() uses the client until it returns, so the thread has to be joined before the client is
    // destroyed.
    ~TimedSubscriber() {
        stop_ = true;
        thread_.join();
        mosquitto_destroy(client_);
    }

    // Waits until it is subscribed (again); false after the timeout.
    bool WaitSubscribed(int timeoutMs) {
        const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
        // The flag is atomic and read without the mutex. Run() clears it when the connection
        // breaks, so after an outage this waits for the new subscription and not for the old one.
        while (!subscribed_) {
            if (Clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    Clock::time_point SubscribedAt() {
        std::lock_guard<std::mutex> lock(mutex_);
        return subscribedAt_;
    }
    // The first receive time of each record id.
    std::map<int64_t, Clock::time_point> Received() {
        // Hands out a copy, because the network thread goes on inserting while the caller walks
        // through the map.
        std::lock_guard<std::mutex> lock(mutex_);
        return received_;
    }
    // Whether the program's "online" came as a retained message: it connected before this subscriber.
    bool OnlineRetained() {
        std::lock_guard<std::mutex> lock(mutex_);
        return onlineRetained_;
    }
    // Called before the broker restarts, so that the flag then tells only about the reconnection
    // and not about an earlier one.
    void ForgetOnline() {
        std::lock_guard<std::mutex> lock(mutex_);
        onlineRetained_ = false;
    }

private:
    // Runs in the thread of its own: connects, retrying every 100 ms, then serves the connection
    // until it breaks and starts over. Calling mosquitto_connect() again leads to OnConnect(),
    // which renews the subscriptions.
    void Run() {
        bool connected = false;
        while (!stop_) {
            if (!connected) {
                connected = mosquitto_connect(client_, "127.0.0.1", kBrokerPort, 30) == MOSQ_ERR_SUCCESS;
                if (!connected) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    continue;
                }
            }
            // Waits up to 50 ms for traffic, which also bounds how late stop_ is noticed here. The
            // callbacks run inside this call, hence on this thread, and it sends the keep-alive
            // pings as well.
            if (mosquitto_loop(client_, 50, 1) != MOSQ_ERR_SUCCESS) {
                connected = false;
                subscribed_ = false;
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
        mosquitto_disconnect(client_);
    }

    static void OnConnect(mosquitto* client, void*, int code) {
        // Any other code means that the broker refused the connection, so there is nothing to
        // subscribe to.
        if (code == 0) {
            mosquitto_subscribe(client, nullptr, "bench/+/measurement", 1);
            mosquitto_subscribe(client, nullptr, "bench/status", 1);
        }
    }
    static void OnSubscribe(mosquitto*, void* self, int, int, const int*) {
        auto* subscriber = static_cast<TimedSubscriber*>(self);
        std::lock_guard<std::mutex> lock(subscriber->mutex_);
        // Each connection makes two subscriptions, and only the second acknowledgement completes
        // them. The count runs on over reconnections, 2 after the first and 4 after the second, so
        // a further topic in OnConnect() needs another divisor here.
        if (++subscriber->subacks_ % 2 == 0) {
            subscriber->subscribedAt_ = Clock::now();
            subscriber->subscribed_ = true;
        }
    }
    static void OnMessage(mosquitto*, void* self, const mosquitto_message* message) {
        // Taken before the lock and the parsing, so that neither is added to the measured latency.
        const Clock::time_point now = Clock::now();
        auto* subscriber = static_cast<TimedSubscriber*>(self);
        const std::string topic = message->topic;
        const std::string payload(static_cast<const char*>(message->payload),
                                  static_cast<size_t>(message->payloadlen));
        std::lock_guard<std::mutex> lock(subscriber->mutex_);
        if (topic == "bench/status") {
            // A broker sets the retain flag on a message it had kept from before the subscription;
            // one published while the subscriber is there arrives without it.
            if (payload == "online" && message->retain)
                subscriber->onlineRetained_ = true;
            return;
        }
        // With exceptions switched off, broken JSON gives a discarded value that is no object and
        // is passed over; nothing is thrown through the C library's callback. The emplace below
        // keeps the first time of an id, so a repeated delivery, which QoS 1 allows, does not
        // shift it.
        const nlohmann::json parsed = nlohmann::json::parse(payload, nullptr, false);
        if (parsed.is_object() && parsed.contains("record_id") && parsed["record_id"].is_number_integer())
            subscriber->received_.emplace(parsed["record_id"].get<int64_t>(), now);
    }

    mosquitto* client_ = nullptr;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> subscribed_{false};
    // Guards the members below, which the network thread writes and the benchmark's thread reads;
    // the two flags above are atomic instead.
    std::mutex mutex_;
    int subacks_ = 0;
    Clock::time_point subscribedAt_;
    std::map<int64_t, Clock::time_point> received_;
    bool onlineRetained_ = false;
};

// One tempmon-cli measuring a few of the readers; when each record's line came.
struct CliRun {
    std::unique_ptr<ChildProcess> process;
    // The start of a line whose newline has not been read yet.
    std::string pending;
    // Set at end of file or on a read error. Pump() then leaves the pipe out of its poll, which
    // would otherwise return at once each time.
    bool ended = false;
};

// Starts one tempmon-cli per group of readers and collects what they print. It has no thread of
// its own: Stored(), Failures() and AnyEnded() change only while Pump() runs, so the caller must
// keep calling it, or the times come out late and a full pipe blocks the program behind it.
class Readers {
public:
    Readers(const std::string& cli, const std::vector<std::vector<int>>& groups, double every, double load,
            const std::string& errFile) {
        // The group {11, 12} becomes "--json measure --port COM11 --port COM12" followed by the
        // options shared by all groups.
        for (const std::vector<int>& group : groups) {
            std::vector<std::string> args = {cli, "--json", "measure"};
            for (const int com : group) {
                args.push_back("--port");
                args.push_back("COM" + std::to_string(com));
            }
            args.insert(args.end(),
                        {"--load", std::to_string(load), "--every", std::to_string(every), "--publish",
                         "mqtt://127.0.0.1:" + std::to_string(kBrokerPort) + "/" + kPrefix});
            ChildOptions options;
            options.in = ChildStream::Null;
            options.out = ChildStream::Pipe;
            options.err = ChildStream::File;
            options.errFile = errFile;
            options.stopSignal = SIGINT;
            options.stopGraceMs = 15000;
            auto run = std::make_unique<CliRun>();
            run->process = std::make_unique<ChildProcess>(args, options);
            runs_.push_back(std::move(run));
        }
    }

    // Reads what the programs printed for `ms` milliseconds, noting each stored record's arrival.
    void Pump(int ms) {
        // The end is fixed once and the remaining time worked out anew in each pass, so a steady
        // flow of output cannot prolong the call beyond its time by more than the pass in hand.
        const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
        while (true) {
            const int left = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
            if (left <= 0)
                return;
            // Built afresh in each pass because programs that have ended drop out; owners[i] is
            // always the run behind fds[i].
            std::vector<pollfd> fds;
            std::vector<CliRun*> owners;
            for (const auto& run : runs_) {
                if (!run->ended) {
                    fds.push_back({run->process->OutFd(), POLLIN, 0});
                    owners.push_back(run.get());
                }
            }
            if (fds.empty()) {
                // With no program left to read, the rest of the time is slept away, which keeps
                // the caller's loop from spinning.
                std::this_thread::sleep_for(std::chrono::milliseconds(left));
                return;
            }
            // Covers both a timeout and a call interrupted by a signal; the check at the top of
            // the loop decides whether time is left.
            if (::poll(fds.data(), fds.size(), left) <= 0)
                continue;
            // One time for every line read in this pass, taken before any reading and parsing so
            // that their cost does not make the records look stored later.
            const Clock::time_point now = Clock::now();
            for (size_t i = 0; i < fds.size(); ++i) {
                // A program that has ended reports POLLHUP, perhaps with output still in the pipe;
                // reading goes on until read() returns 0.
                if ((fds[i].revents & (POLLIN | POLLHUP)) == 0)
                    continue;
                char buffer[65536];
                // Poll has reported this pipe, so the read does not block; whatever exceeds the
                // buffer is picked up in the next pass.
                const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
                if (got <= 0) {
                    owners[i]->ended = true;
                    continue;
                }
                owners[i]->pending.append(buffer, static_cast<size_t>(got));
                size_t newline;
                // A read can end anywhere in a line: after one full line and half of another, the
                // first goes to Line() and the half stays in pending until its newline comes.
                while ((newline = owners[i]->pending.find('\n')) != std::string::npos) {
                    Line(owners[i]->pending.substr(0, newline), now);
                    owners[i]->pending.erase(0, newline + 1);
                }
            }
        }
    }

    bool AnyEnded() const {
        for (const auto& run : runs_) {
            if (run->ended)
                return true;
        }
        return false;
    }
    // A reference to the live map, not a copy: the next Pump() may add to it.
    const std::map<int64_t, Clock::time_point>& Stored() const { return stored_; }
    size_t Failures() const { return failures_; }

    // CPU seconds (user and system) of all the programs so far.
    double CpuSeconds() const {
        double total = 0;
        for (const auto& run : runs_) {
            std::ifstream stat("/proc/" + std::to_string(run->process->Pid()) + "/stat");
            std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
            // The second field is the program's name in parentheses, and it may itself hold blanks
            // or parentheses, so the counting of fields starts behind the last one. A file without
            // any, such as one that could not be read, gives -1.
            const size_t close = text.rfind(')');
            if (close == std::string::npos)
                return -1;
            // Skipping the parenthesis and the blank makes the first word read field 3, which is
            // why the loop counts from 3. Fields 14 and 15 are user and system time in clock
            // ticks: 150 + 50 ticks at 100 a second are 2 s.
            std::istringstream fields(text.substr(close + 2));
            std::string field;
            unsigned long long utime = 0;
            unsigned long long stime = 0;
            for (int i = 3; i <= 15 && fields >> field; ++i) {
                if (i == 14)
                    utime = std::stoull(field);
                if (i == 15)
                    stime = std::stoull(field);
            }
            total += static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
        }
        return total;
    }

    // Resident memory of all the programs now, in MB.
    double ResidentMb() const {
        double total = 0;
        for (const auto& run : runs_) {
            std::ifstream status("/proc/" + std::to_string(run->process->Pid()) + "/status");
            for (std::string line; std::getline(status, line);) {
                // The kernel gives the figure in kB; strtod skips the blanks and stops at the
                // unit, so "VmRSS:   20480 kB" adds 20 MB. A process without such a line adds
                // nothing.
                if (line.rfind("VmRSS:", 0) == 0)
                    total += std::strtod(line.c_str() + 6, nullptr) / 1024.0;
            }
        }
        return total;
    }

    // Ends them as Ctrl-C does; false when one did not end as an interrupted run (130).
    bool Stop() {
        // All programs are signalled before the first is waited for, so they shut down side by
        // side and not one after the other. The expected 130 is the shell's convention of 128 plus
        // the signal number, 2 for SIGINT.
        bool clean = true;
        for (const auto& run : runs_) {
            run->process->Signal(SIGINT);
        }
        for (const auto& run : runs_) {
            const int status = run->process->Wait();
            if (status != 130) {
                std::printf("bench_readers: tempmon-cli ended with %d, not as interrupted (130)\n", status);
                clean = false;
            }
        }
        return clean;
    }

private:
    void Line(const std::string& line, Clock::time_point at) {
        // Lines that are no JSON object and events other than a measurement are passed over
        // without an error.
        const nlohmann::json record = nlohmann::json::parse(line, nullptr, false);
        if (!record.is_object() || record.value("event", "") != "measurement")
            return;
        // A failed measurement is counted here and, if it has a record id, still noted as stored
        // below, so it takes part in the latency and backlog figures like any other.
        if (record.contains("failure") && !record["failure"].is_null())
            ++failures_;
        if (record.contains("record_id") && record["record_id"].is_number_integer())
            stored_.emplace(record["record_id"].get<int64_t>(), at);
    }

    std::vector<std::unique_ptr<CliRun>> runs_;
    std::map<int64_t, Clock::time_point> stored_;
    size_t failures_ = 0;
};

// Works on a copy, so the caller's list keeps its order. An empty list gives 0, and an even count
// the upper of the two middle values: 1, 2, 3, 4 gives 3.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Sets the stage and runs the phases on one thread, comparing two maps keyed by record id: when
// Pump() read a record's line and when the subscriber got its message. Returns 0 when the run went
// through or no namespace is available, and 1 for a bad setting or a failed phase.
int Bench(const std::string& folder) {
    const int readers = static_cast<int>(Setting("BENCH_READERS", 20));
    const double every = Setting("BENCH_READERS_EVERY", 2);
    const double load = Setting("BENCH_READERS_LOAD", 1);
    const double steadySeconds = Setting("BENCH_READERS_SECONDS", 120);
    const double outageSeconds = Setting("BENCH_READERS_OUTAGE_SECONDS", 60);
    // The default puts all readers into a single tempmon-cli.
    const int perProcess = static_cast<int>(Setting("BENCH_READERS_PER_PROCESS", readers));
    if (readers < 1 || readers > kSealedComs - kFirstCom + 1 || perProcess < 1 || every <= 0 ||
        steadySeconds <= 0 || outageSeconds < 0) {
        std::printf("bench_readers: BENCH_READERS must be 1 to %d, the others positive\n",
                    kSealedComs - kFirstCom + 1);
        return 1;
    }
    const std::string why = NetNamespace::Unavailable();
    // Lacking the namespace is reported but not treated as a failure, hence the 0.
    if (!why.empty()) {
        std::printf("bench_readers: not measured: %s\n", why.c_str());
        return 0;
    }
    // Beyond BenchSandbox's COM1..COM9: the readers' names lead to their simulators, every other one
    // nowhere.
    for (int com = 10; com <= kSealedComs; ++com)
        ::setenv(("DRAVLINK_COM" + std::to_string(com)).c_str(),
                 (folder + "/missing-COM" + std::to_string(com)).c_str(), 1);
    ::setenv("TEMPMON_MEASUREMENTS_DB", (folder + "/history.sqlite3").c_str(), 1);
    ::unsetenv("TEMPMON_MQTT_USER");
    ::unsetenv("TEMPMON_MQTT_PASSWORD");
    NetNamespace space;
    // Simulators, broker, subscriber thread and tempmon-cli all start after this, since processes
    // and threads inherit the namespace of the thread that creates them; started earlier, they
    // would be on a different loopback. The environment is set by then, as children get a copy of
    // it when they start.
    space.Enter();

    std::vector<std::unique_ptr<SimProcess>> sims;
    std::vector<std::vector<int>> groups;
    for (int i = 0; i < readers; ++i) {
        // The first argument differs per reader: "15:0.01" for the first, "16:0.01" for the second
        // and so on.
        sims.push_back(std::make_unique<SimProcess>(
            std::vector<std::string>{"--temp-ramp", std::to_string(15 + i) + ":0.01"}));
        sims.back()->mapToCom(kFirstCom + i);
        // Opens a new group at every perProcess-th reader: five readers, two per process, give
        // {11, 12}, {13, 14} and {15}.
        if (i % perProcess == 0)
            groups.emplace_back();
        groups.back().push_back(kFirstCom + i);
    }
    // Each simulated tag is configured to log, as an operator does once.
    {
        // All are started before the first is waited for, so the readers are configured at the
        // same time.
        std::vector<std::unique_ptr<ChildProcess>> configures;
        ChildOptions quiet;
        quiet.out = ChildStream::Null;
        quiet.err = ChildStream::Null;
        for (int i = 0; i < readers; ++i)
            configures.push_back(std::make_unique<ChildProcess>(
                std::vector<std::string>{TEMPMON_CLI_PATH, "--port", "COM" + std::to_string(kFirstCom + i),
                                         "configure"},
                quiet));
        for (const auto& configure : configures) {
            if (configure->Wait() != 0) {
                std::printf("bench_readers: configure failed\n");
                return 1;
            }
        }
    }

    BrokerProcess broker(kBrokerPort);
    // The subscriber has to be subscribed before the first tempmon-cli starts, so that no
    // measurement is published without it listening.
    TimedSubscriber subscriber;
    if (!subscriber.WaitSubscribed(10000)) {
        std::printf("bench_readers: the subscriber was not accepted\n");
        return 1;
    }
    std::printf("bench_readers: %d readers in %zu tempmon-cli, every %g s (load %g s), steady %g s, broker "
                "outage %g s\n",
                readers, groups.size(), every, load, steadySeconds, outageSeconds);
    const std::string errFile = folder + "/tempmon-cli.err";
    Readers run(TEMPMON_CLI_PATH, groups, every, load, errFile);
    // Reports, ends the programs and returns 1, so that a phase can give up with a single return.
    // How they end no longer matters then, and Stop()'s result is dropped.
    auto fail = [&](const std::string& what) {
        std::printf("bench_readers: %s (tempmon-cli's standard error: %s)\n", what.c_str(), errFile.c_str());
        run.Stop();
        return 1;
    };
    // Warm-up: every reader's first measurement.
    const Clock::time_point warmEnd = Clock::now() + std::chrono::seconds(30);
    // Pumping in slices of 100 ms lets the deadline and an ended program be noticed in between.
    while (run.Stored().size() < static_cast<size_t>(readers)) {
        if (Clock::now() > warmEnd || run.AnyEnded())
            return fail("not every reader measured within 30 s");
        run.Pump(100);
    }

    // Steady.
    const Clock::time_point steadyStart = Clock::now();
    // Read only after the warm-up, so that the CPU time for starting up stays out of the figure.
    const double cpuStart = run.CpuSeconds();
    double peakRss = 0;
    while (Clock::now() - steadyStart < std::chrono::duration<double>(steadySeconds)) {
        run.Pump(1000);
        // Sampled about once a second, so this is the highest sum seen over all programs, not each
        // one's own peak.
        peakRss = std::max(peakRss, run.ResidentMb());
        if (run.AnyEnded())
            return fail("tempmon-cli ended during the steady phase");
    }
    const Clock::time_point steadyEnd = Clock::now();
    const double cpu = run.CpuSeconds() - cpuStart;
    // The last Pump() can run past the set length by up to a second, so the CPU time is divided by
    // the time that really passed.
    const double wall = Seconds(steadyEnd - steadyStart);
    // Everything stored in the steady phase reaches the subscriber before the broker goes.
    std::vector<double> latenciesMs;
    size_t steadyRecords = 0;
    const Clock::time_point arrivalEnd = Clock::now() + std::chrono::seconds(kArrivalTimeoutS);
    while (true) {
        // Each pass counts from scratch against a fresh copy of the arrivals, as messages missing
        // in one pass may be there in the next.
        latenciesMs.clear();
        steadyRecords = 0;
        const auto received = subscriber.Received();
        for (const auto& [id, stored] : run.Stored()) {
            // Leaves out the warm-up and whatever is stored while this loop waits; without the
            // upper limit the set would keep growing as it is checked.
            if (stored < steadyStart || stored > steadyEnd)
                continue;
            ++steadyRecords;
            const auto arrived = received.find(id);
            if (arrived != received.end())
                latenciesMs.push_back(
                    std::chrono::duration<double, std::milli>(arrived->second - stored).count());
        }
        // Has to come before the comparison: with no records, 0 == 0 would end the loop, and the
        // worst latency would later be taken from an empty list.
        if (steadyRecords == 0)
            return fail("no measurement in the steady phase");
        if (latenciesMs.size() == steadyRecords)
            break;
        if (Clock::now() > arrivalEnd)
            return fail(std::to_string(steadyRecords - latenciesMs.size()) + " of " +
                        std::to_string(steadyRecords) +
                        " measurements of the steady phase did not reach the "
                        "subscriber within " +
                        std::to_string(kArrivalTimeoutS) + " s");
        run.Pump(100);
    }

    // Outage.
    broker.Stop();
    const Clock::time_point outageEnd = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                           std::chrono::duration<double>(outageSeconds));
    // The programs go on measuring, so their output has to be read during the outage as well.
    while (Clock::now() < outageEnd) {
        run.Pump(500);
        if (run.AnyEnded())
            return fail("tempmon-cli ended during the broker's outage");
    }
    const int64_t lastWaiting = run.Stored().empty() ? 0 : run.Stored().rbegin()->first;
    // Fixed before the restart: the records stored so far whose message has not arrived.
    // Measurements stored during the drain are not in it and so cannot stretch the phase.
    std::set<int64_t> backlog;
    {
        const auto received = subscriber.Received();
        for (const auto& entry : run.Stored()) {
            if (entry.first <= lastWaiting && received.count(entry.first) == 0)
                backlog.insert(entry.first);
        }
    }

    // Drain.
    subscriber.ForgetOnline();
    const Clock::time_point restart = Clock::now();
    broker.Start();
    if (!subscriber.WaitSubscribed(10000))
        return fail("the subscriber was not accepted again");
    const Clock::time_point drainEnd = Clock::now() + std::chrono::seconds(kDrainTimeoutS);
    // The extreme starting values give way to the first arrival found. Later passes see the same
    // receive times again, which changes nothing.
    Clock::time_point first = Clock::time_point::max();
    Clock::time_point last = Clock::time_point::min();
    while (true) {
        run.Pump(100);
        const auto received = subscriber.Received();
        size_t arrived = 0;
        for (const int64_t id : backlog) {
            const auto found = received.find(id);
            if (found == received.end())
                continue;
            ++arrived;
            first = std::min(first, found->second);
            last = std::max(last, found->second);
        }
        // An empty backlog ends the loop in the first pass with first and last still at their
        // extremes, which is why the size is checked below before they are subtracted.
        if (arrived == backlog.size())
            break;
        if (Clock::now() > drainEnd)
            return fail(std::to_string(backlog.size() - arrived) + " of " + std::to_string(backlog.size()) +
                        " waiting measurements did not arrive within " + std::to_string(kDrainTimeoutS) +
                        " s of the broker's return");
    }
    const bool early = subscriber.OnlineRetained();
    // Comes before any figure is printed, so a program that ended in an unexpected way leaves no
    // bench lines.
    if (!run.Stop())
        return 1;

    // As an example, 24 s of CPU in 120 s with 20 readers is 20 % of a core in all and 1 % per
    // reader.
    const double cpuPercent = wall > 0 ? cpu / wall * 100.0 / readers : 0;
    std::printf("bench_readers: %zu measurements in the steady phase (%zu failed of all), tempmon-cli CPU "
                "%.2f s in %.0f s, resident %.1f MB at most\n",
                steadyRecords, run.Failures(), cpu, wall, peakRss);
    PrintBenchLine("cli_cpu_per_reader", cpuPercent, "%core", "<=", kCpuPercentTarget);
    PrintBenchLine("cli_rss_per_reader", peakRss / readers, "MB", "<=", kRssPerReaderTargetMb);
    PrintBenchLine("publish_latency_median", Median(latenciesMs), "ms", "<=", kMedianLatencyTargetMs);
    PrintBenchLine("publish_latency_worst", *std::max_element(latenciesMs.begin(), latenciesMs.end()), "ms",
                   "<=", kWorstLatencyTargetMs);
    // A rate needs a first and a last arrival that differ, so at least two messages must have
    // waited.
    if (backlog.size() < 2) {
        std::printf("bench_readers: drain not measured: %zu measurement(s) waited\n", backlog.size());
    } else if (early) {
        // Its first messages went into the subscriber's kept session, not to the subscriber.
        std::printf("bench_readers: drain not measured: tempmon-cli was back before the subscriber\n");
    } else {
        // Counted between the arrivals, so the time tempmon-cli takes to reconnect is not in it:
        // 600 messages with 2 s between first and last make 300 msg/s.
        const double drainSeconds = Seconds(last - first);
        std::printf(
            "bench_readers: %zu measurements waited; back %.1f s after the broker, drained in %.3f s\n",
            backlog.size(), Seconds(first - restart), drainSeconds);
        PrintBenchLine("backlog_drain",
                       drainSeconds > 0 ? static_cast<double>(backlog.size()) / drainSeconds : 0, "msg/s",
                       ">=", kDrainTargetPerS);
    }
    return 0;
}

} // namespace

int main() {
    PrintLoadAverage("bench_readers");
    const std::string folder = SealBenchmark("bench-readers");
    if (folder.empty())
        return 1;
    int code = 1;
    // An exception from the setup or a phase ends here with the code still 1, so that the folder
    // is removed in that case too.
    try {
        code = Bench(folder);
    } catch (const std::exception& error) {
        std::printf("bench_readers: %s\n", error.what());
    }
    PrintLoadAverage("bench_readers");
    std::error_code ignored;
    // The overload with an error code does not throw on a file system error, so a failed removal
    // leaves the result as it is.
    std::filesystem::remove_all(folder, ignored);
    return code;
}
